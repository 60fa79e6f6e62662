// The baseline for bench_vg_memo_control: the same 100,000-line text in a Qt 5 QPlainTextEdit of the
// same size (600 x 440, an 11 px Tahoma as the library's default), shown off screen. Names match the
// library's (with the Qt class in front) so that bench/qt_pairs.sh pairs them.
//   OpenInControl/0|1: setPlainText of the whole text, without and with line wrapping, until it returns.
//   TypeAtEndInControl: one key (a character, every 41st a Return) sent to the editor at the text's end;
//     Qt keeps the cursor in view on each key, as the library's memo does.
//   UndoInControl: one undo() of 1,000 characters typed one key at a time at the end (the typing is not
//     timed); Qt merges consecutive typing into one undo step, as the library does.
// Nothing is drawn in either program.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <memory>

namespace {

constexpr int kLines = 100000;

const QString& HundredThousandLines()
{
    static const QString text = [] {
        QString t;
        for (int i = 0; i < kLines; ++i)
            t += QStringLiteral("Line %1 of the module log, channel %2\r\n").arg(i).arg(i % 16);
        return t;
    }();
    return text;
}

std::unique_ptr<QPlainTextEdit> Editor()
{
    auto e = std::make_unique<QPlainTextEdit>();
    e->setAttribute(Qt::WA_DontShowOnScreen);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    e->setFont(f);
    e->resize(600, 440);
    e->show();
    e->setFocus();
    return e;
}

void Key(QWidget& w, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&w, &press);
}

void OpenInControl(benchmark::State& state)
{
    auto e = Editor();
    e->setLineWrapMode(state.range(0) ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    bool flip = false;
    for (auto _ : state) {
        e->setPlainText(flip ? HundredThousandLines() + QStringLiteral("x") : HundredThousandLines());
        flip = !flip;
        benchmark::DoNotOptimize(e->blockCount());
    }
}
BENCHMARK(OpenInControl)
    ->Name("QPlainTextEdit/OpenInControl")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void TypeAtEndInControl(benchmark::State& state)
{
    auto e = Editor();
    e->setPlainText(HundredThousandLines());
    e->moveCursor(QTextCursor::End);
    int column = 0;
    for (auto _ : state) {
        if (++column % 41 == 0)
            Key(*e, Qt::Key_Return, QStringLiteral("\r"));
        else
            Key(*e, Qt::Key_X, QStringLiteral("x"));
    }
}
BENCHMARK(TypeAtEndInControl)->Name("QPlainTextEdit/TypeAtEndInControl")->Unit(benchmark::kMicrosecond);

void UndoInControl(benchmark::State& state)
{
    auto e = Editor();
    e->setPlainText(HundredThousandLines());
    e->moveCursor(QTextCursor::End);
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 1000; ++i)
            Key(*e, Qt::Key_Y, QStringLiteral("y"));
        state.ResumeTiming();
        e->undo();
    }
}
BENCHMARK(UndoInControl)->Name("QPlainTextEdit/UndoInControl")->Unit(benchmark::kMicrosecond)->Iterations(20);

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
