// Reading XML models: one template with N transitions, so that the figures show whether
// reading stays linear in the model's size; the share of the scan for crowded elements in it;
// and the refusal of one element with N attributes, which the XML library would build in time
// quadratic in N.
#include <string>

#include <benchmark/benchmark.h>

#include "lang/core/system.h"
#include "lang/readers/system_builder.h"
#include "lang/readers/xml_reader.h"
#include "lang/readers/xml_tag_scan.h"

namespace {

constexpr int locationCount = 100;

// A template with locationCount locations and the given number of transitions between them,
// each with a guard and an assignment, instantiated once.
std::string modelWithTransitions(int transitions)
{
    std::string xml = "<nta><declaration>clock x; int v;</declaration><template><name>P</name>";
    for (int k = 0; k < locationCount; ++k) {
        const std::string id = std::to_string(k);
        xml += "<location id=\"l" + id + "\"><name>L" + id + "</name></location>";
    }
    xml += "<init ref=\"l0\"/>";
    for (int k = 0; k < transitions; ++k) {
        xml += "<transition><source ref=\"l" + std::to_string(k % locationCount) +
               "\"/>"
               "<target ref=\"l" +
               std::to_string((k + 1) % locationCount) +
               "\"/>"
               "<label kind=\"guard\">x &gt; " +
               std::to_string(k % 7) +
               "</label>"
               "<label kind=\"assignment\">v = " +
               std::to_string(k % 5) +
               ", x = 0</label>"
               "</transition>";
    }
    xml += "</template><system>system P;</system></nta>";
    return xml;
}

void BM_ReadXmlModel(benchmark::State& state)
{
    const int transitions = static_cast<int>(state.range(0));
    const std::string xml = modelWithTransitions(transitions);
    for (auto _ : state) {
        VELK::TimedAutomataSystem system;
        VELK::SystemBuilder builder(&system);
        benchmark::DoNotOptimize(VELK::parseXMLModelBuffer(xml.c_str(), &builder, true));
    }
    state.SetItemsProcessed(state.iterations() * transitions);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(xml.size()));
}

void BM_ScanXmlTags(benchmark::State& state)
{
    const std::string xml = modelWithTransitions(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(VELK::findTagWithMoreAttributes(xml, VELK::XMLReader::maxAttributes));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(xml.size()));
}

void BM_RefuseCrowdedElement(benchmark::State& state)
{
    std::string xml = "<nta><declaration";
    for (int64_t k = 0; k < state.range(0); ++k) {
        xml += " a" + std::to_string(k) + "=\"1\"";
    }
    xml += ">int x;</declaration><system>system;</system></nta>";
    for (auto _ : state) {
        VELK::TimedAutomataSystem system;
        VELK::SystemBuilder builder(&system);
        benchmark::DoNotOptimize(VELK::parseXMLModelBuffer(xml.c_str(), &builder, true));
    }
}

}  // namespace

BENCHMARK(BM_ReadXmlModel)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanXmlTags)->Arg(160000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefuseCrowdedElement)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
