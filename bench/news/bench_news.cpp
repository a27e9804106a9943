#include "news/HtmlSanitizer.h"
#include "news/RssFeedData.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>

#include <optional>

namespace {

QByteArray feed(int count, int firstId)
{
    QByteArray xml = "<rss version=\"2.0\"><channel><title>Bench</title>";
    for (int i = 0; i < count; ++i) {
        const QByteArray id = QByteArray::number(firstId + i);
        xml += "<item><title>Headline " + id + "</title><description>&lt;p&gt;Story " + id +
               " with &lt;b&gt;some&lt;/b&gt; text about rates and prices.&lt;/p&gt;</description>"
               "<pubDate>Mon, 01 Jan 2024 10:00:00 GMT</pubDate><link>https://news.test/" + id +
               "</link><guid>" + id + "</guid></item>";
    }
    return xml + "</channel></rss>";
}

void read(RssFeedData &data, const QByteArray &document)
{
    QByteArray copy = document;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    data.readDocument(&buffer);
}

// A first load of a full feed.
void FirstLoad(benchmark::State &state)
{
    const QByteArray document = feed(int(state.range(0)), 0);
    for (auto _ : state) {
        RssFeedData data;
        read(data, document);
        benchmark::DoNotOptimize(data.count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(FirstLoad)->Arg(50)->Arg(500);

// A refresh of a full list: with 3 new items on top (the usual case), and with every item new,
// when each must be looked up among the known ones.
void Refresh(benchmark::State &state)
{
    const QByteArray first = feed(RssFeedData::maximumItems, 0);
    const QByteArray next = feed(RssFeedData::maximumItems, state.range(0) == 3 ? -3 : 100000);
    // The list of the last pass is dropped while the clock is stopped.
    std::optional<RssFeedData> data;
    for (auto _ : state) {
        state.PauseTiming();
        data.emplace();
        read(*data, first);
        state.ResumeTiming();
        read(*data, next);
        benchmark::DoNotOptimize(data->count());
    }
}
BENCHMARK(Refresh)->Arg(3)->Arg(RssFeedData::maximumItems);

void SanitizeDescription(benchmark::State &state)
{
    QString html;
    for (int i = 0; i < 200; ++i)
        html += QStringLiteral("<p class=\"x\">Paragraph %1 <a href=\"https://n.test/%1\">link</a> "
                               "<script>var x=%1;</script><img src=\"a.png\"> text &amp; more</p>")
                    .arg(i);
    for (auto _ : state)
        benchmark::DoNotOptimize(HtmlSanitizer::sanitize(html));
    state.SetBytesProcessed(state.iterations() * html.size() * 2);
}
BENCHMARK(SanitizeDescription);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
