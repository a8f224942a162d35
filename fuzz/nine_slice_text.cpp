// Fuzz target: the description files of framed pictures ("gfx/box.txt" beside "gfx/box.png").
// Bytes 0 and 1 choose the picture's width and height (1 to 256), byte 2 the resize type; the
// rest is the description file. A layout holding the picture in nine-slice mode is loaded,
// brought up, resized, given other borders, mirrored and drawn, as a dialog does with it.
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutImageHolder.h"
#include "fuzz/support/PictureEngine.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PictureEngine& engine = PictureEngine::Installed();
    if (size < 3)
        return 0;
    engine.pictureWidth = 1 + data[0];
    engine.pictureHeight = 1 + data[1];
    static const char* const kTypes[] = {"repeat", "scale", "fit"};
    engine.files.clear();
    engine.files[u"gfx/box.png"] = "picture";
    engine.files[u"gfx/box.txt"] = std::string(reinterpret_cast<const char*>(data) + 3, size - 3);
    engine.files[u"Layouts/box.xml"] =
        std::string("<root><obj class=\"image\" name=\"box\" var=\"box\" center=\"320|240\" size=\"200|120\" "
                    "image0=\"gfx/box.png\" resize=\"1\" resizetype=\"") +
        kTypes[data[2] % 3] + "\"/></root>";

    engLayout layout("box");
    layout.LoadAll();
    auto* box = dynamic_cast<engLayoutImageHolder*>(layout.FindObject("box"));
    if (!box)
        return 0;
    const vec2f sizes[] = {{1, 1}, {0, 0}, {900, 700}, {-5, 40}, {57.5f, 3.25f}};
    for (const vec2f& s : sizes)
    {
        box->SetSize(s);
        layout.Update(0.016f);
        layout.Draw();
    }
    box->SetBorder(engLayoutImageHolder::kBorderCentre, false);
    box->SetBorder(engLayoutImageHolder::kBorderLeft, false);
    box->SetFlipX(true);
    box->SetFlipY(true);
    box->SetAngle(33);
    layout.Update(0.016f);
    layout.Draw();
    box->SetResizeType(data[2] % 3 + 1);
    box->SetResize(false);
    layout.Update(0.016f);
    layout.Draw();
    return 0;
}
