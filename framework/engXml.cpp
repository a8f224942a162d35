// XML documents over TinyXML: loading, parsing with error dumps, printing and safe saving.
#include "framework/engXml.h"

#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/IEngine.h"
#include "core/CoreServices.h"
#include "core/XmlText.h"
#include "framework/FileUtilsFiles.h"
#include "framework/engBaseObject.h"
#include "framework/engFile.h"
#include "framework/engFileSys.h"

#include <cstdio>
#include <memory>

namespace
{
// The dumps of one run share the timestamp of the first and count up from 0.
struct DumpState
{
    // Stays false while there is no engine to ask, so a later dump can still take the timestamp.
    bool stamped = false;
    EngineDate date;
    EngineTime time;
    int counter = 0;
};

// One state serves every engXml object, so the counter runs on from document to document and keeps
// the names of their dumps apart.
DumpState& Dumps()
{
    static DumpState s_dumps;
    return s_dumps;
}

void LogError(const std::string& text) { CoreServices::Log(CoreServices::kError, text); }

// An error description in quotes, with the row and column TinyXML stopped at.
std::string DocumentError(const TiXmlDocument& document, const std::string& description)
{
    return "'" + description + "', row " + std::to_string(document.ErrorRow()) + ", col " +
           std::to_string(document.ErrorCol());
}

std::string Printed(const TiXmlNode& node)
{
    TiXmlPrinter printer;
    node.Accept(&printer);
    return printer.Str();
}
} // namespace

// The old document is dropped before anything is checked, so each failure leaves an empty or
// unloaded document, not the previous content. The answer is the flag that ParseBytes sets.
bool engXml::Load(engFile& file)
{
    Clear();
    if (!file.CanRead())
        return false;
    const std::string path = WideToUtf8String(file.GetPath());
    int size = file.GetSize();
    if (size <= 0)
    {
        LogError("engXml::Load() File is empty '" + path + "'");
        return false;
    }
    // One byte more than the file, for the terminator written after the read.
    std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(size) + 1]);
    int count = 0;
    file.Read(buffer.get(), size, &count);
    // A count outside 0..size is taken as 0, which keeps the terminator inside the buffer. After a
    // short read only the bytes that arrived are parsed.
    const size_t length = static_cast<size_t>(count >= 0 && count <= size ? count : 0);
    buffer[length] = 0;
    // By length, not up to the first zero byte: UTF-16 text is full of them.
    if (!ParseBytes(std::string_view(buffer.get(), length)))
        LogError("engXml::Load() Error parse from file '" + path + "'");
    return IsLoaded();
}

bool engXml::LoadFile(const std::string& path) { return LoadFileW(Utf8ToWideString(path)); }

bool engXml::LoadFileW(const std::u16string& path)
{
    // A document saved by SaveFile that a crash left damaged is read from its backup.
    return engFileSys::Instance()->LoadWithBackup(
        path,
        [this](const std::u16string& name) {
            // This may run twice on the same object, first for the file and then for its backup;
            // Load clears the document each time, so nothing of the failed attempt remains.
            engFile file(name, engFile::kRead);
            bool ok = Load(file);
            file.Close();
            return ok;
        },
        "engXml::Load()");
}

// Null is parsed as empty text. The view ends at the first zero byte, so UTF-16 data has to come
// in through Load instead.
bool engXml::Parse(const char* text) { return ParseBytes(text ? std::string_view(text) : std::string_view()); }

bool engXml::ParseBytes(std::string_view bytes)
{
    Clear();
    std::string error;
    std::string parsed;
    if (XmlText::Parse(m_document, bytes, error, TIXML_DEFAULT_ENCODING, &parsed))
    {
        // The handle only points into m_document, so it has to be taken again after each
        // successful parse.
        m_root = engXmlNode(m_document.RootElement());
        m_loaded = 1;
        return true;
    }
    // TinyXML's own errors carry their position in the document; the others name it in their text.
    const std::string report = m_document.Error() ? DocumentError(m_document, error) : "'" + error + "'";
    // The dump shows the text as the parser saw it, or the raw text when it could not be converted.
    if (parsed.empty())
        parsed.assign(bytes.substr(0, bytes.find('\0')));
    std::vector<std::string> lines;
    String(parsed).Split('\n', lines, 0, false);
    WriteErrorDump(report, &lines);
    m_loaded = 0;
    // GetRoot must not hand out an element of a document that failed to parse.
    m_root = engXmlNode();
    LogError("engXml::Parse() Parse error " + report);
    return false;
}

std::string engXml::ToString() const { return Printed(m_document); }

bool engXml::SaveFile(const std::string& path) { return SaveFile(Utf8ToWideString(path)); }

bool engXml::SaveFile(const std::u16string& path)
{
    if (path.empty())
        return false;
    // The document is printed to memory before any file is touched, so the callback only has to
    // write a finished string.
    const std::string text = ToString();
    const engFileSys::SaveResult saved = engFileSys::Instance()->SaveReplacing(path, [&text](engFile& file) {
        int count = 0;
        // With no text to write the callback reports success without calling Write.
        return text.empty() || file.Write(text.data(), static_cast<int>(text.size()), &count);
    });
    switch (saved)
    {
    case engFileSys::SaveResult::kSaved: return true;
    // This failure is not logged here, unlike the two below.
    case engFileSys::SaveResult::kNotOpened: return false;
    case engFileSys::SaveResult::kNotWritten:
        WriteErrorDump(DocumentError(m_document, m_document.ErrorDesc()), nullptr);
        return false;
    // Leaves the switch for the log line that follows it.
    case engFileSys::SaveResult::kNotReplaced: break;
    }
    LogError("engXml::SaveFile() Cannot replace '" + WideToUtf8String(path) + "'");
    return false;
}

// Clearing deletes the elements, so m_root is reset with them, and any handle a caller still holds
// is left dangling. The error needs its own call because TinyXML's Clear removes only the child
// nodes.
void engXml::Clear()
{
    m_document.Clear();
    m_document.ClearError();
    m_loaded = 0;
    m_root = engXmlNode();
}

engXmlNode engXml::AddDeclaration(const char* rootName)
{
    // A null name changes nothing and answers the current root, which may be invalid.
    if (!rootName)
        return m_root;
    if (m_root.IsValid())
    {
        // Only the name changes; the attributes, children and declaration stay.
        m_root.SetName(rootName);
        return m_root;
    }
    // A document built in memory counts as loaded, although nothing was parsed.
    m_loaded = 1;
    m_document.InsertEndChild(TiXmlDeclaration("1.0", "utf-8", "yes"));
    // TinyXML inserts a copy of the temporary, so the handle must come from the returned pointer.
    // The declaration goes in first because it has to precede the root.
    TiXmlNode* root = m_document.InsertEndChild(TiXmlElement(rootName));
    m_root = engXmlNode(root ? root->ToElement() : nullptr);
    return m_root;
}

void engXml::WriteErrorDump(const std::string& error, const std::vector<std::string>* lines) const
{
    DumpState& dumps = Dumps();
    IEngine* engine = engGetEngine();
    if (!dumps.stamped && engine)
    {
        engine->GetDate(&dumps.date);
        engine->GetTime(&dumps.time);
        dumps.stamped = true;
    }
    char name[64];
    // The counter makes the names differ within one run: the third dump ends in ".002".
    std::snprintf(name, sizeof name, "%04d.%02d.%02d-%02d:%02d:%02d.%03d", dumps.date.year, dumps.date.month,
                  dumps.date.day, dumps.time.hours, dumps.time.minutes, dumps.time.seconds, dumps.counter++);
    std::u16string folder = engFileSys::Instance()->GetUserFolder();
    if (!folder.empty() && folder.back() != u'/')
        folder += u'/';
    folder += u"_temp";
    // The folder has to exist before the dump is opened inside it.
    FileUtils::MakeDir(folder);
    const std::u16string path = folder + u"/" + Utf8ToWideString(name);

    std::string text = "Parse error " + error + "\n";
    if (lines && !lines->empty())
    {
        text += "----------------- text begin ----------------------\n";
        int number = 1;
        for (const std::string& line : *lines)
        {
            char prefix[16];
            std::snprintf(prefix, sizeof prefix, "%03d: ", number++);
            text += prefix + line + "\n";
        }
        text += "------------------ text end -----------------------\n";
    }
    engFile file(path, engFile::kWrite);
    // A dump that cannot be written is only logged, so a failure here never leads to another dump.
    if (!file.IsOpen() || !file.Write(text.data(), static_cast<int>(text.size())))
        LogError("Failed to save dump info to '" + WideToUtf8String(path) + "'");
}
