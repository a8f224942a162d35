// The XML overlay and the creature definitions: merge modes, matching, "from" inheritance.
#include "core/XmlLoader.h"
#include "core/IXmlDataSource.h"
#include "core/XmlOverlay.h"
#include "core/XmlParam.h"
#include "tests/support/MemoryXmlDataSource.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>

namespace
{
std::string Print(const TiXmlNode* node)
{
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    node->Accept(&printer);
    return printer.Str();
}

std::string Overlaid(const char* target, const char* source, const char* stamp = "", bool appendAll = false)
{
    TiXmlDocument t, s;
    t.Parse(target);
    s.Parse(source);
    XmlOverlay::Merge(t.RootElement(), s.RootElement(), stamp, appendAll);
    return Print(t.RootElement());
}

class XmlLoaderTest : public ::testing::Test
{
protected:
    std::shared_ptr<testsupport::MemoryXmlDataSource> m_source = std::make_shared<testsupport::MemoryXmlDataSource>();
    void SetUp() override { IXmlDataSource::Install(m_source); }
    void TearDown() override
    {
        IXmlDataSource::Install(nullptr);
        IInstance<XmlLoader>::ReleaseInstance();
    }
    XmlLoader* Load(const std::string& creatures)
    {
        m_source->kinds[IXmlDataSource::kCreatures] = "<creatures>" + creatures + "</creatures>";
        return new XmlLoader();
    }
    static std::string Def(XmlLoader* l, const char* name)
    {
        TiXmlElement* e = l->creatureIndex[HashString(name)];
        return e ? Print(e) : "null";
    }
};
} // namespace

TEST(XmlOverlay, ModesAndMatching)
{
    struct Case
    {
        const char* target;
        const char* source;
        const char* expected;
    };
    const Case cases[] = {
        // Named children replace the first same-tag, same-name element and go to the end.
        {"<r><a name=\"x\" v=\"1\"/><b/></r>", "<r><a name=\"x\" v=\"2\"/></r>",
         "<r><b /><a name=\"x\" v=\"2\" /></r>"},
        // An element without attributes merges into its match in place.
        {"<r><p><s v=\"1\"/><t v=\"1\"/></p><q/></r>", "<r><p><s v=\"2\"/></p></r>",
         "<r><p><t v=\"1\" /><s v=\"2\" /></p><q /></r>"},
        // Unnamed children pair up by position among elements of their tag.
        {"<r><i v=\"1\"/><j/><i v=\"2\"/></r>", "<r><i w=\"a\"/><i w=\"b\"/></r>",
         "<r><j /><i w=\"a\" /><i w=\"b\" /></r>"},
        // No match: appended.
        {"<r><a/></r>", "<r><z v=\"1\"/></r>", "<r><a /><z v=\"1\" /></r>"},
        // An explicit mode: partial keeps the match's attributes, replace drops them.
        {"<r><a k=\"1\"><c/></a></r>", "<r><a merge=\"partial\" k=\"2\"><d/></a></r>",
         "<r><a k=\"1\"><c /><d /></a></r>"},
        {"<r><a><c/></a></r>", "<r><a merge=\"replace\"><d/></a></r>", "<r><a merge=\"replace\"><d /></a></r>"},
        // Source stamps alone still count as "no attributes".
        {"<r><a><c/></a></r>", "<r><a pak=\"m\" dlc=\"1\"><d/></a></r>", "<r><a><c /><d /></a></r>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Overlaid(c.target, c.source), c.expected) << c.source;
}

TEST(XmlOverlay, StampAndAppendAll)
{
    EXPECT_EQ(Overlaid("<r><a v=\"1\"/></r>", "<r><a v=\"2\"><b/></a></r>", "mymod"),
              "<r><a v=\"2\" mod=\"mymod\"><b mod=\"mymod\" /></a></r>");
    EXPECT_EQ(Overlaid("<r><a name=\"x\"/></r>", "<r><a name=\"x\"/></r>", "", true),
              "<r><a name=\"x\" /><a name=\"x\" /></r>");
    // A named match that the cursor rests on is removed safely.
    EXPECT_EQ(Overlaid("<r><a v=\"1\"/><a name=\"n\"/><a v=\"3\"/></r>",
                       "<r><a w=\"1\"/><a name=\"n\" w=\"2\"/><a w=\"3\"/></r>"),
              "<r><a w=\"1\" /><a name=\"n\" w=\"2\" /><a w=\"3\" /></r>");
}

TEST_F(XmlLoaderTest, IndexAndDuplicates)
{
    m_source->kinds[IXmlDataSource::kTemplates] = "<templates><object name=\"chest\"/></templates>";
    XmlLoader* l = Load(R"(<creature name="Goblin" hp="1"/><creature name="goblin" hp="2"/><other name="x"/>)");
    EXPECT_EQ(IInstance<XmlLoader>::Instance(), l);
    ASSERT_NE(l->templates.RootElement(), nullptr);
    EXPECT_TRUE(XmlParam::HasChild(l->templates.RootElement(), "object"));
    // The later definition takes the name (case does not matter); the earlier stays in the document.
    EXPECT_EQ(Def(l, "GOBLIN"), "<creature name=\"goblin\" hp=\"2\" />");
    EXPECT_EQ(Def(l, "x"), "null");
    size_t before = l->creatureIndex.size();
    EXPECT_EQ(Def(l, "dragon"), "null");
    EXPECT_EQ(l->creatureIndex.size(), before + 1);
    int count = 0;
    for (TiXmlElement* e = l->creatures.RootElement()->FirstChildElement("creature"); e;
         e = e->NextSiblingElement("creature"))
        ++count;
    EXPECT_EQ(count, 2);
}

TEST_F(XmlLoaderTest, InheritanceChainInBothOrders)
{
    const std::string a =
        R"(<creature name="A" class="Base"><params><hp value="10"/><speed value="1"/><armor value="5"/></params></creature>)";
    const std::string b = R"(<creature name="B" from="A" class="Mid"><params><hp value="20"/></params></creature>)";
    const std::string c =
        R"(<creature name="C" from="B"><params><speed value="3"/></params><skin name="s" f="c.png"/></creature>)";

    XmlLoader* l = Load(a + b + c);
    EXPECT_EQ(Def(l, "B"), "<creature name=\"B\" class=\"Base\"><params><speed value=\"1\" /><armor value=\"5\" />"
                           "<hp value=\"20\" /></params></creature>");
    EXPECT_EQ(Def(l, "C"), "<creature name=\"C\" class=\"Base\"><params><armor value=\"5\" /><hp value=\"20\" />"
                           "<speed value=\"3\" /></params><skin name=\"s\" f=\"c.png\" /></creature>");

    // C standing before B copies B as written, without A's content.
    l = Load(a + c + b);
    EXPECT_EQ(Def(l, "C"), "<creature name=\"C\" from=\"A\" class=\"Mid\"><params><hp value=\"20\" />"
                           "<speed value=\"3\" /></params><skin name=\"s\" f=\"c.png\" /></creature>");
    EXPECT_EQ(XmlParam::ReadFloat(l->creatureIndex[HashString("c")], "params/armor", -1.0f), -1.0f);
    // Resolved definitions stand after every plain one.
    EXPECT_STREQ(l->creatures.RootElement()->FirstChildElement()->Attribute("name"), "A");
}

TEST_F(XmlLoaderTest, CirclesAndMissingParents)
{
    XmlLoader* l =
        Load(R"(<creature name="A" from="B"><x v="a"/></creature><creature name="B" from="A"><y v="b"/></creature>)"
             R"(<creature name="Lone" from="Nobody" class="K"><z v="1"/></creature>)");
    EXPECT_EQ(Def(l, "A"), "<creature name=\"A\" from=\"A\"><y v=\"b\" /><x v=\"a\" /></creature>");
    EXPECT_EQ(Def(l, "B"), "<creature name=\"B\" from=\"A\"><x v=\"a\" /><y v=\"b\" /></creature>");
    EXPECT_EQ(Def(l, "Lone"), "<creature name=\"Lone\"><z v=\"1\" /></creature>");
}

TEST_F(XmlLoaderTest, NothingLoadedKeepsAnEmptyIndex)
{
    IXmlDataSource::Install(nullptr);
    XmlLoader* l = new XmlLoader();
    EXPECT_EQ(l->creatures.RootElement(), nullptr);
    EXPECT_EQ(l->creatureIndex.size(), 0u);
}

TEST_F(XmlLoaderTest, RedefinedNamesResolveOnce)
{
    // Two inheriting definitions of one name: the later one is resolved once against its parent.
    XmlLoader* l =
        Load(R"(<creature name="A" class="K"><p v="1"/></creature>)"
             R"(<creature name="B" from="A"><q v="1"/></creature><creature name="B" from="A"><q v="2"/></creature>)");
    EXPECT_EQ(Def(l, "B"), "<creature name=\"B\" class=\"K\"><p v=\"1\" /><q v=\"2\" /></creature>");
    // A later definition without "from" stays as written.
    l = Load(
        R"(<creature name="A" class="K"/><creature name="B" from="A"/><creature name="B" class="Own"><r/></creature>)");
    EXPECT_EQ(Def(l, "B"), "<creature name=\"B\" class=\"Own\"><r /></creature>");
}
