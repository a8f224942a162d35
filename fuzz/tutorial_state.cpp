// Fuzz target: the tutorials' saved done flags, read at any save version the first two bytes pick
// into a list of three tutorials of distinct names. The count is checked against what remains; a block read is saved
// in the newest layout, reads back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/menus/TutorialDialog.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordInput.h"

#include "tests/support/MemoryByteStream.h"

#include <cstdint>
#include <vector>

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int version = 0;
    if (!fuzzsupport::TakeRecordVersion(data, size, version))
        return 0;
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    TutorialDialog::Clear();
    TutorialDialog::ReadTutorials(R"(<t><tutorial name="a"/><tutorial name="Start"/><tutorial name="bb"/></t>)");
    bool read;
    {
        FileUtils::LoadVersionScope scope(version);
        testsupport::MemoryByteStream in(std::vector<uint8_t>(data, data + size));
        read = TutorialDialog::LoadState(in);
    }
    if (read)
    {
        testsupport::MemoryByteStream first;
        Check(TutorialDialog::SaveState(first));
        first.Rewind();
        TutorialDialog::ResetAll();
        {
            FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
            Check(TutorialDialog::LoadState(first));
        }
        testsupport::MemoryByteStream second;
        Check(TutorialDialog::SaveState(second));
        Check(second.Bytes() == first.Bytes());
    }
    TutorialDialog::Clear();
    CoreServices::SetLog(nullptr);
    return 0;
}
