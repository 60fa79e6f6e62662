// The baseline for bench_vg_lists: the same string list (10,000 items "Module 100000"..., 240 x 400,
// rows of 19, an 11 px Tahoma as the library's default) in Qt 5 Widgets, drawn with QWidget::render
// into a QImage of the same size, on the off-screen platform. Benchmark names match the library's
// (BM_ListFill, ...) with the Qt class in front, so that scripts/bench.sh pairs them.
//   Fill: a new widget, its 10,000 strings added in one call, until it returns (QListWidget: items
//     made; QListView: the model's list set). Nothing is drawn.
//   FirstPaint: the first render of the filled, shown widget (it lays out its rows then).
//   ScrollPage: the scroll bar moved by one page, then one render of the whole widget.
//   Repaint: one render of the widget as it stands.
// The widget is shown (off screen) as the library's list is in a scene: Qt lays out only shown
// widgets. Each render paints the whole widget, as the library's pass over the whole picture does.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QListView>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyledItemDelegate>

#include <cstdio>
#include <memory>

namespace {

constexpr int kWidth = 240, kHeight = 400, kItems = 10000, kRow = 19;

// Rows of the library's height.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(kRow);
        return s;
    }
};

QStringList Strings()
{
    QStringList l;
    l.reserve(kItems);
    for (int i = 0; i < kItems; ++i)
        l << QStringLiteral("Module %1").arg(100000 + i);
    return l;
}

const QStringList& TheStrings()
{
    static const QStringList l = Strings();
    return l;
}

void Prepare(QListView& v, RowDelegate& d)
{
    v.setAttribute(Qt::WA_DontShowOnScreen);
    v.setFont(QFont(QStringLiteral("Tahoma"), -1));
    QFont f = v.font();
    f.setPixelSize(11);
    v.setFont(f);
    v.setItemDelegate(&d);
    v.setUniformItemSizes(true);
    v.resize(kWidth, kHeight);
}

struct WidgetStand {
    RowDelegate delegate;
    QListWidget list;
    WidgetStand() { Prepare(list, delegate); }
    void Fill() { list.addItems(TheStrings()); }
    QAbstractItemView& View() { return list; }
};

struct ModelStand {
    RowDelegate delegate;
    QStringListModel model;
    QListView list;
    ModelStand()
    {
        Prepare(list, delegate);
        list.setModel(&model);
    }
    void Fill() { model.setStringList(TheStrings()); }
    QAbstractItemView& View() { return list; }
};

QImage& Picture()
{
    static QImage img(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    return img;
}

void Render(QWidget& w)
{
    QImage& img = Picture();
    QPainter p(&img);
    w.render(&p);
}

template <class S>
void BM_Fill(benchmark::State& state)
{
    for (auto _ : state) {
        auto s = std::make_unique<S>();
        s->Fill();
        benchmark::DoNotOptimize(s->View().model()->rowCount());
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
}

template <class S>
void BM_FirstPaint(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<S>();
        s->Fill();
        s->View().show();
        state.ResumeTiming();
        Render(s->View());
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
}

template <class S>
void BM_ScrollPage(benchmark::State& state)
{
    S s;
    s.Fill();
    s.View().show();
    Render(s.View());
    QScrollBar* bar = s.View().verticalScrollBar();
    for (auto _ : state) {
        int next = bar->value() + bar->pageStep();
        if (next > bar->maximum())
            next = 0;
        bar->setValue(next);
        Render(s.View());
    }
}

template <class S>
void BM_Repaint(benchmark::State& state)
{
    S s;
    s.Fill();
    s.View().show();
    Render(s.View());
    for (auto _ : state)
        Render(s.View());
}

BENCHMARK_TEMPLATE(BM_Fill, WidgetStand)->Name("QListWidget/BM_ListFill")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FirstPaint, WidgetStand)->Name("QListWidget/BM_ListFirstPaint")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ScrollPage, WidgetStand)->Name("QListWidget/BM_ListScrollPage")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Repaint, WidgetStand)->Name("QListWidget/BM_ListRepaint")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Fill, ModelStand)->Name("QListView/BM_ListFill")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FirstPaint, ModelStand)->Name("QListView/BM_ListFirstPaint")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ScrollPage, ModelStand)->Name("QListView/BM_ListScrollPage")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Repaint, ModelStand)->Name("QListView/BM_ListRepaint")->Unit(benchmark::kMillisecond);

// Bytes the heap holds more per item once the widget is filled and scrolled through.
double BytesPerItem()
{
    malloc_trim(0);
    const size_t before = mallinfo2().uordblks;
    auto s = std::make_unique<WidgetStand>();
    s->Fill();
    s->View().show();
    QScrollBar* bar = s->View().verticalScrollBar();
    for (int v = 0; v <= bar->maximum(); v += bar->pageStep()) {
        bar->setValue(v);
        Render(s->View());
    }
    return double(mallinfo2().uordblks - before) / kItems;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (!getenv("JEK_BENCH_NO_MEMORY"))
        std::printf("QListWidget memory per item once shown and scrolled through: %.0f bytes\n", BytesPerItem());
    benchmark::Shutdown();
    return 0;
}
