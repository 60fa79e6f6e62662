// The baseline for bench_vg_grid: a virtual table of 100,000 rows and four columns ("Name", "Value",
// "State", "Note"; each cell "r<row> c<col>" made when asked) in a Qt 5 QTableView over a table model,
// 400 x 300, rows of 21 (the library's default), no row header (the library's grid has none), an 11 px
// Tahoma, shown off screen. Names match the library's (with the Qt class in front).
//   BM_GridScrollPage: the scroll bar moved by one page (back to the top after the last), then one
//     render of the whole widget with QWidget::render into a QImage.
//   BM_GridRepaintPage: one render of the widget as it stands.
#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

namespace {

constexpr int kRows = 100000, kRow = 21;

class Model : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : kRows; }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 4; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return QStringLiteral("r%1 c%2").arg(index.row()).arg(index.column());
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        static const char* names[] = {"Name", "Value", "State", "Note"};
        if (role != Qt::DisplayRole || o != Qt::Horizontal || section < 0 || section > 3)
            return {};
        return QString::fromLatin1(names[section]);
    }
};

struct Stand {
    Model model;
    QTableView view;
    QImage picture{400, 300, QImage::Format_ARGB32_Premultiplied};
    Stand()
    {
        view.setAttribute(Qt::WA_DontShowOnScreen);
        QFont f(QStringLiteral("Tahoma"));
        f.setPixelSize(11);
        view.setFont(f);
        view.setModel(&model);
        view.verticalHeader()->hide();
        view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view.verticalHeader()->setDefaultSectionSize(kRow);
        view.resize(400, 300);
        view.show();
        Render();
    }
    void Render()
    {
        QPainter p(&picture);
        view.render(&p);
    }
    void PageDown()
    {
        QScrollBar* v = view.verticalScrollBar();
        const int next = v->value() + v->pageStep();
        v->setValue(next > v->maximum() ? 0 : next);
    }
};

void BM_GridScrollPage(benchmark::State& state)
{
    Stand s;
    for (auto _ : state) {
        s.PageDown();
        s.Render();
    }
}
BENCHMARK(BM_GridScrollPage)->Name("QTableView/BM_GridScrollPage")->Unit(benchmark::kMicrosecond);

void BM_GridRepaintPage(benchmark::State& state)
{
    Stand s;
    for (auto _ : state)
        s.Render();
}
BENCHMARK(BM_GridRepaintPage)->Name("QTableView/BM_GridRepaintPage")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
