// The mod data overlay: the game's largest data file (the creature definitions) with three mods
// laid over it, each replacing a tenth of its entries by name (each mod a different tenth), against
// parsing the same file alone; and the same overlay over a generated file of N entries, to show
// how the named search scales.
#include "core/XmlOverlay.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
std::string ReadContent(const char* relative)
{
    std::ifstream in(std::string(QM_SOURCE_DIR) + "/content/" + relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Generated(int count)
{
    std::string text = "<creatures>";
    for (int i = 0; i < count; ++i)
        text += "<creature name=\"c" + std::to_string(i) +
                "\" class=\"Animal\"><params><healt value=\"30\"/><speed value=\"40\"/></params></creature>";
    return text + "</creatures>";
}

// Three mods, mod k replacing every entry whose position is k modulo 10.
std::vector<std::string> Mods(const std::string& game)
{
    TiXmlDocument document;
    document.Parse(game.c_str());
    std::vector<std::string> names;
    for (const TiXmlElement* e = document.RootElement()->FirstChildElement(); e; e = e->NextSiblingElement())
        if (const char* name = e->Attribute("name"))
            names.push_back(name);
    std::vector<std::string> mods;
    for (size_t k = 0; k < 3; ++k)
    {
        std::string text = "<creatures>";
        for (size_t i = k; i < names.size(); i += 10)
            text += "<creature name=\"" + names[i] +
                    "\" class=\"Animal\"><params><healt value=\"99\"/></params></creature>";
        mods.push_back(text + "</creatures>");
    }
    return mods;
}

void Overlay(benchmark::State& state, const std::string& game)
{
    const std::vector<std::string> texts = Mods(game);
    std::vector<TiXmlDocument> mods(texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        mods[i].Parse(texts[i].c_str());
    for (auto _ : state)
    {
        TiXmlDocument document;
        document.Parse(game.c_str());
        for (size_t i = 0; i < mods.size(); ++i)
            XmlOverlay::Merge(document.RootElement(), mods[i].RootElement(), "mod" + std::to_string(i), false);
        benchmark::DoNotOptimize(document.RootElement());
    }
}

void BM_ParseCreaturesAlone(benchmark::State& state)
{
    const std::string game = ReadContent("data/creatures.xml");
    for (auto _ : state)
    {
        TiXmlDocument document;
        document.Parse(game.c_str());
        benchmark::DoNotOptimize(document.RootElement());
    }
}
BENCHMARK(BM_ParseCreaturesAlone);

void BM_CreaturesWithThreeMods(benchmark::State& state) { Overlay(state, ReadContent("data/creatures.xml")); }
BENCHMARK(BM_CreaturesWithThreeMods);

void BM_GeneratedWithThreeMods(benchmark::State& state)
{
    Overlay(state, Generated(static_cast<int>(state.range(0))));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_GeneratedWithThreeMods)->Arg(500)->Arg(2000)->Arg(8000)->Complexity();
} // namespace
