// Reading image-pack descriptions and keeping their frame images.
#include "framework/engImagePack.h"

#include "core/XmlParam.h"
#include "framework/engDataPath.h"
#include "framework/engImage.h"
#include "framework/engImageManager.h"
#include "framework/engLog.h"
#include "framework/engTextFile.h"
#include "framework/engXml.h"

#include <limits>

engImagePack::~engImagePack() { engImagePack::Release(); }

void engImagePack::Refuse(const std::u16string& why)
{
    engLog::Instance()->Write(engLogMessage(engLogWarning, u"Image pack '" + m_path + u"' refused: " + why));
}

void engImagePack::Init()
{
    m_frameTime = kDefaultFrameTime;
    Release();
    m_loaded = 0;
    if (!engDataPath::IsRelative(m_path))
    {
        Refuse(u"not a relative path inside the data folders");
        return;
    }
    if (!ReadXml())
    {
        Release();
        m_frameTime = kDefaultFrameTime;
        ReadText();
    }
    m_loaded = !m_pictureName.empty() && !m_frames.empty() ? 1 : 0;
}

// The root's "image" names the picture and "frameTime" the seconds per frame; every child whose
// "rect" holds four numbers x|y|width|height adds a frame. True when that gave a loaded pack.
bool engImagePack::ReadXml()
{
    engXml xml;
    if (!xml.LoadFileW(m_path + u".xml"))
        return false;
    const engXmlNode root = xml.GetRoot();
    root.GetAttributeW("image", m_pictureName);
    root.GetAttributeFloat("frameTime", m_frameTime);
    if (!m_pictureName.empty() && !engDataPath::IsRelative(m_pictureName))
    {
        Refuse(u"its picture is not a relative path inside the data folders");
        m_pictureName.clear();
        return false;
    }
    for (engXmlNode child = root.GetFirstChild(); child.IsValid(); child = child.GetNext())
    {
        engRecti rect;
        if (!child.GetAttribute4i("rect", rect.x, rect.y, rect.w, rect.h))
            continue;
        if (GetFrameCount() >= kMaxFrames)
        {
            Refuse(u"more frames than a picture may hold");
            return false;
        }
        AddFrame(rect);
    }
    return !m_pictureName.empty() && !m_frames.empty();
}

// "width height count": count frames side by side from the picture's left edge, the picture being
// the pack's own name.
bool engImagePack::ReadText()
{
    engTextFile file(m_path + u".txt", engFile::kRead);
    StripLine line;
    if (!file.IsOpen() || !ReadStripLine(file, line))
        return false;
    const int32_t w = line.width, h = line.height, n = line.count;
    if (w <= 0 || h <= 0 || n <= 0)
        return false;
    // The strip's right end must stay a pixel position.
    if (n > kMaxFrames || static_cast<int64_t>(n) * w > std::numeric_limits<int32_t>::max())
    {
        Refuse(u"more frames than a picture may hold");
        return false;
    }
    m_pictureName = m_path;
    for (int32_t i = 0; i < n; ++i)
        AddFrame(engRecti(i * w, 0, w, h));
    return true;
}

bool engImagePack::ReadStripLine(engTextFile& file, StripLine& line, int limit)
{
    String text;
    file.ReadLine(text, limit);
    line.parts.clear();
    if (text.Split(' ', line.parts) < 3)
        return false;
    line.width = XmlParam::TextToInt(line.parts[0].c_str());
    line.height = XmlParam::TextToInt(line.parts[1].c_str());
    line.count = XmlParam::TextToInt(line.parts[2].c_str());
    return true;
}

// Without a manager there is nowhere to make frame images, and the pack stays empty.
void engImagePack::AddFrame(const engRecti& rect)
{
    if (m_manager)
        m_frames.push_back({rect, m_manager->CreateImage(m_pictureName, &rect)});
}

void engImagePack::Release()
{
    // The pack made its frame images, so they are destroyed with it rather than left behind.
    for (Frame& frame : m_frames)
        m_manager->DeleteImage(frame.image);
    m_frames.clear();
    m_pictureName.clear();
    m_precached = 0;
    m_loaded = 0;
}

bool engImagePack::Precache()
{
    if (!IsLoaded())
        return false;
    if (IsPrecached())
        return true;
    for (Frame& frame : m_frames)
        if (frame.image)
            frame.image->Precache();
    m_precached = 1;
    return true;
}

void engImagePack::Unload()
{
    if (!IsLoaded() || !IsPrecached())
        return;
    for (Frame& frame : m_frames)
        if (frame.image)
            frame.image->Unload();
    m_precached = 0;
}

engImage* engImagePack::GetFrame(int32_t index)
{
    if (!Precache() || index < 0 || index >= GetFrameCount())
        return nullptr;
    return m_frames[static_cast<size_t>(index)].image;
}
