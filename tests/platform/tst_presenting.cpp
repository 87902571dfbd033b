// What the controls hand to the presenter: every change of their look once, a change to the
// same look never, the scrolling strip's slides as slides, and nothing while their window is
// not seen. A recording presenter stands in for the screen.
#include <QPainter>
#include <QtTest>

#include "platform/controls/CheckBox.h"
#include "platform/controls/ImageControl.h"
#include "platform/controls/Label.h"
#include "platform/controls/PictureBox.h"
#include "platform/controls/Presenter.h"
#include "platform/controls/ProgressBar.h"
#include "platform/controls/QtTerms.h"
#include "platform/controls/TextWidths.h"
#include "platform/controls/WidgetAccess.h"
#include "platform/controls/WidgetStacking.h"
#include "platform/controls/Window.h"

using platform::Control;
using platform::WidgetAccess;

namespace {

// One call on the presenter. The target is kept as a bare address, so that a control and a
// window's widget fit the same field; it is compared and not followed. A test's &strip matches the
// recorded Control address only while the Control part lies at the start of the PictureBox, which
// a change of the base classes could upset.
struct Recorded {
    QString what;
    const void* target;
    bool operator==(const Recorded&) const = default;
};

// Notes each call in the order it comes and draws nothing, so a test compares whole lists and an
// unexpected extra call shows as well as a missing one.
class RecordingPresenter : public platform::Presenter {
public:
    // Grows until Fixture::take() empties it.
    std::vector<Recorded> calls;
    void changed(Control& control) override {
        calls.push_back({QStringLiteral("changed"), &control});
    }
    void scrolled(Control& strip) override {
        calls.push_back({QStringLiteral("scrolled"), &strip});
    }
    void seenAgain(QWidget& window) override { calls.push_back({QStringLiteral("seen"), &window}); }
};

// A shown main window with the recording presenter in place.
struct Fixture {
    // Declared first, so it is destroyed last, after the destructor has hidden it and put the
    // earlier presenter back. Controls that a test declares after its Fixture go before the window
    // does.
    platform::Window window{platform::Window::MainWindow};
    // Does not own: the recorder belongs to the presenter slot from the constructor on, and goes
    // when the destructor puts the earlier one back.
    RecordingPresenter* recorder = nullptr;
    // The presenter in place before the test, held here so that the next test starts with it
    // again.
    std::unique_ptr<platform::Presenter> before;

    Fixture() {
        auto recording = std::make_unique<RecordingPresenter>();
        // The plain pointer has to be taken before the move, which leaves the unique_ptr null.
        recorder = recording.get();
        before = platform::Presenter::replace(std::move(recording));
        // Sizes are in twips, 15 to a pixel here: a client area of 300 by 200 pixels.
        window.setClientSize(300 * 15, 200 * 15);
    }
    ~Fixture() {
        // Hidden while the recorder is still in place, so that whatever hiding presents goes to it
        // and not to the presenter put back next.
        window.Hide();
        platform::Presenter::replace(std::move(before));
    }
    // Shows the window, its controls made, and waits until it is seen.
    bool show() {
        window.Show();
        return waitSeen(true);
    }
    // Runs the event loop until the window's state is the one asked for, for at most ten seconds.
    // A time-out gives false, so callers wrap it in QVERIFY.
    bool waitSeen(bool seen) {
        return QTest::qWaitFor([&] { return window.exposedToUser() == seen; }, 10000);
    }
    // Hands over the calls so far and leaves the list empty, so the next take() holds only what
    // came in between. Tests call it once just to throw away what showing the window caused.
    std::vector<Recorded> take() { return std::exchange(recorder->calls, {}); }
};

// Whether calls show target's change: once or more (a picture and the size it brings, say).
bool onlyChanged(const std::vector<Recorded>& calls, const void* target) {
    // The test for empty is needed because all_of() is true of an empty list. One or two "changed"
    // calls for the target pass; a "scrolled" among them, or a call for another control, fails.
    return !calls.empty() && std::all_of(calls.begin(), calls.end(), [target](const Recorded& c) {
        return c == Recorded{QStringLiteral("changed"), target};
    });
}

// Rows of the normal and the bold interface font at each of ratios.
void addFontAndRatioRows(std::initializer_list<qreal> ratios) {
    // Column names and types must match the QFETCH lines of the tests that use these rows. Ratios
    // {1.0, 2.0} give four rows: "normal at 1", "normal at 2", "bold at 1" and "bold at 2".
    QTest::addColumn<bool>("bold");
    QTest::addColumn<qreal>("ratio");
    for (const bool bold : {false, true}) {
        for (const qreal ratio : ratios)
            QTest::addRow("%s at %g", bold ? "bold" : "normal", ratio) << bold << ratio;
    }
}

}  // namespace

class TestPresenting : public QObject {
    Q_OBJECT

private slots:
    void everyChangeOfTheLookIsPresentedOnce_data();
    void everyChangeOfTheLookIsPresentedOnce();
    void theStripIsOneControl();
    void theStripPassesThePointerToWhatIsUnder();
    void nothingIsPresentedWhileTheWindowIsNotSeen();
    void clockTextsMeasureAsTheFontDoes_data();
    void clockTextsMeasureAsTheFontDoes();
    void clockTextsDrawAsTheFontDoes_data();
    void clockTextsDrawAsTheFontDoes();
    void whatCoversAControl();
};

using Change = std::function<void(Control*&, platform::Window&)>;
// A test data column takes only types known to the meta-type system, so the function type is
// declared to it. The control is passed as a reference to a pointer so that a "make" step can set
// it.
Q_DECLARE_METATYPE(Change)

void TestPresenting::everyChangeOfTheLookIsPresentedOnce_data() {
    QTest::addColumn<Change>("make");
    QTest::addColumn<Change>("change");
    // The rows hold how to make a control, not the control itself: its window exists only once the
    // test function has its Fixture.
    const auto label = [](Control*& c, platform::Window& w) { c = new platform::Label(&w); };
    const auto asLabel = [](Control* c) { return static_cast<platform::Label*>(c); };
    // Captures are copies, since the row's function runs after this one has returned and its
    // locals are gone. Each row's new value must differ from what a fresh control starts with, or
    // the first call would rightly present nothing.
    QTest::newRow("caption") << Change(label) << Change([=](Control*& c, auto&) {
        asLabel(c)->setCaption(QStringLiteral("00:01"));
    });
    QTest::newRow("fore colour") << Change(label) << Change([=](Control*& c, auto&) {
        asLabel(c)->setForeColor(0x00FF00);
    });
    QTest::newRow("back colour") << Change(label) << Change([=](Control*& c, auto&) {
        asLabel(c)->setBackColor(0x0000FF);
    });
    QTest::newRow("back style") << Change(label) << Change([=](Control*& c, auto&) {
        asLabel(c)->setBackStyle(platform::Label::Transparent);
    });
    QTest::newRow("alignment") << Change(label) << Change([=](Control*& c, auto&) {
        asLabel(c)->setAlignment(platform::Label::Center);
    });
    const auto box = [](Control*& c, platform::Window& w) { c = new platform::CheckBox(&w); };
    const auto asBox = [](Control* c) { return static_cast<platform::CheckBox*>(c); };
    QTest::newRow("check box value")
        << Change(box) << Change([=](Control*& c, auto&) { asBox(c)->setValue(1); });
    QTest::newRow("check box caption")
        << Change(box)
        << Change([=](Control*& c, auto&) { asBox(c)->setCaption(QStringLiteral("Opakovat")); });
    QTest::newRow("check box fore colour")
        << Change(box) << Change([=](Control*& c, auto&) { asBox(c)->setForeColor(0xFFFFFF); });
    QTest::newRow("check box back colour")
        << Change(box) << Change([=](Control*& c, auto&) { asBox(c)->setBackColor(0x102030); });
    // The change runs twice and asks for the resource each time, so the second picture has to
    // count as equal to the first for nothing to be presented.
    QTest::newRow("image") << Change([](Control*& c, platform::Window& w) {
        c = new platform::ImageControl(&w);
    }) << Change([](Control*& c, auto&) {
        static_cast<platform::ImageControl*>(c)->setPicture(
            platform::Picture::fromResource(QStringLiteral(":/assets/hand.svg")));
    });
    QTest::newRow("picture box colour")
        << Change([](Control*& c, platform::Window& w) { c = new platform::PictureBox(&w); })
        << Change([](Control*& c, auto&) {
               static_cast<platform::PictureBox*>(c)->setBackColor(0x00C0A000);
           });
    // The bar gets its size in the "make" step, before the window is shown, so those calls are
    // thrown away and only the one for the value is left to check.
    QTest::newRow("bar a pixel on") << Change([](Control*& c, platform::Window& w) {
        auto* bar = new platform::ProgressBar(&w);
        bar->Move(0, 0, 102 * 15, 10 * 15);
        c = bar;
    }) << Change([](Control*& c, auto&) { static_cast<platform::ProgressBar*>(c)->setValue(1); });
    // Hiding must be presented too, although the control itself has nothing more to show: what lay
    // under it comes into view.
    QTest::newRow("hidden") << Change(label)
                            << Change([](Control*& c, auto&) { c->setVisibleFlag(0); });
    // To 10, 10 pixels, with a size of 40 by 13.
    QTest::newRow("moved") << Change(label)
                           << Change([](Control*& c, auto&) { c->Move(150, 150, 600, 195); });
}

// Makes the control before the window is shown, drops the calls that showing caused, then applies
// the same change twice: the first must reach the presenter, the second must not.
void TestPresenting::everyChangeOfTheLookIsPresentedOnce() {
    QFETCH(Change, make);
    QFETCH(Change, change);
    Fixture f;
    Control* control = nullptr;
    make(control, f.window);
    QVERIFY(f.show());
    f.take();
    change(control, f.window);
    QVERIFY(onlyChanged(f.take(), control));
    // The same again shows nothing new.
    change(control, f.window);
    // Compared with an empty list, so a call of another kind or for another control fails as well.
    QCOMPARE(f.take(), std::vector<Recorded>{});
}

// A scrolling strip inside a display is presented as a whole. Sliding it gives one "scrolled"
// call, while a change of its size or of a label within it gives "changed" for the strip.
void TestPresenting::theStripIsOneControl() {
    Fixture f;
    platform::PictureBox display(&f.window);
    display.Move(1290, 860, 2455, 220);
    platform::PictureBox strip(&display);
    strip.Move(0, 0, 2455, 220);
    strip.setScrolling();
    platform::Label line(&strip);
    // Wider than the strip: 3855 twips are 257 pixels against about 164.
    line.Move(0, 0, 3855, 195);
    line.setAutoSize(true);
    QVERIFY(f.show());
    f.take();

    // A slide keeps the twips the logic set, shows the same picture elsewhere, and leaves
    // the view over the whole display while the line's widget is where the line is shown.
    strip.setLeft(2555);
    QCOMPARE(strip.Left(), 2555.0f);
    QCOMPARE(f.take(), (std::vector<Recorded>{{QStringLiteral("scrolled"), &strip}}));
    // Two pixels back, to 2525 twips. That is 168.33 pixels, so the check of the line's place
    // below uses the program's own conversion instead of a number.
    strip.setLeft(strip.Left() - 30);
    QCOMPARE(strip.Left(), 2525.0f);
    QCOMPARE(f.take(), (std::vector<Recorded>{{QStringLiteral("scrolled"), &strip}}));
    const QWidget* view = WidgetAccess::of(strip);
    // 2455 by 220 twips are no whole pixels either, so the view is compared with the size the
    // display's widget really got.
    QCOMPARE(view->geometry(), QRect(QPoint(0, 0), WidgetAccess::of(display)->size()));
    QCOMPARE(WidgetAccess::of(line)->mapTo(WidgetAccess::of(display), QPoint(0, 0)),
             QPoint(platform::qt::toPixels(2525), 0));

    // What the line shows is the strip's picture: the strip is shown again, not the line.
    line.setCaption(QStringLiteral("Skladba: A"));
    // The label sizes itself to its caption, so more than one call is allowed here, provided each
    // names the strip.
    QVERIFY(onlyChanged(f.take(), &strip));
    // Read after the caption has changed, so this is the line's new width. Setting one width must
    // give exactly one call.
    strip.setWidth(line.Width() + 20);
    QCOMPARE(f.take(), (std::vector<Recorded>{{QStringLiteral("changed"), &strip}}));
}

// The strip's view lies over the whole display, so the pointer events all go to that one widget.
// Each must reach the control shown at that place, with coordinates counted from that control's
// own corner in twips.
void TestPresenting::theStripPassesThePointerToWhatIsUnder() {
    Fixture f;
    platform::PictureBox display(&f.window);
    display.Move(0, 0, 200 * 15, 20 * 15);
    platform::PictureBox strip(&display);
    strip.Move(0, 0, 100 * 15, 20 * 15);
    strip.setScrolling();
    platform::Label line(&strip);
    line.Move(10 * 15, 0, 50 * 15, 20 * 15);
    QStringList got;
    const auto record = [&got](const char* who) {
        // Leaves the first two arguments aside and notes who was called and where, so the list
        // also shows the order.
        return [&got, who](std::int16_t, std::int16_t, float x, float y) {
            got << QStringLiteral("%1 %2 %3").arg(QLatin1String(who)).arg(x).arg(y);
        };
    };
    display.handlers.MouseDown = record("display");
    strip.handlers.MouseDown = record("strip");
    line.handlers.MouseDown = record("line");
    line.handlers.MouseUp = record("line up");
    QVERIFY(f.show());
    // Slid only after the window is shown, so the places hit below must follow the slide and not
    // the first layout.
    strip.setLeft(40 * 15);
    QWidget* view = WidgetAccess::of(strip);
    // At 40 px the strip starts; the line 10 px into it; beyond 140 px lies the display.
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(55, 5));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(56, 5));
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(45, 5));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(45, 5));
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(150, 5));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(150, 5));
    // At 55 the line is hit 55 - 40 - 10 = 5 pixels in, which is 75 twips, and its release at 56
    // gives 90. At 45 the strip is hit 5 pixels in, left of the line. At 150 the strip has ended,
    // so the display gets 150 * 15 = 2250. Only the line has a MouseUp handler, so the other
    // releases leave no entry.
    QCOMPARE(got, (QStringList{QStringLiteral("line 75 75"), QStringLiteral("line up 90 75"),
                               QStringLiteral("strip 75 75"), QStringLiteral("display 2250 75")}));
}

// Changes made while the window is minimized must not reach the presenter; its return gives one
// call for the whole window in their place.
void TestPresenting::nothingIsPresentedWhileTheWindowIsNotSeen() {
    Fixture f;
    platform::Label clock(&f.window);
    // With this on, the new caption can also change the label's size, and that must stay silent
    // too.
    clock.setAutoSize(true);
    std::vector<bool> seen;
    f.window.SeenChanged = [&seen](bool now) { seen.push_back(now); };
    QVERIFY(f.show());
    f.take();
    f.window.setWindowStateValue(platform::Window::Minimized);
    QVERIFY(f.waitSeen(false));
    clock.setCaption(QStringLiteral("00:02"));
    clock.setForeColor(0x00C0FFC0);
    QCOMPARE(f.take(), std::vector<Recorded>{});
    // The label keeps its state meanwhile, and the window is shown whole once seen.
    QCOMPARE(clock.Caption(), QStringLiteral("00:02"));
    f.window.setWindowStateValue(platform::Window::Normal);
    QVERIFY(f.waitSeen(true));
    // The target is the window's widget, since seenAgain() is given a QWidget and not the platform
    // window. No "changed" for the label may follow from the two changes made meanwhile.
    QCOMPARE(f.take(),
             (std::vector<Recorded>{{QStringLiteral("seen"), WidgetAccess::of(f.window)}}));
    // One entry for each turn: shown, minimized, restored.
    QCOMPARE(seen, (std::vector<bool>{true, false, true}));
    // The callback writes to a local list that is destroyed before the Fixture, whose destructor
    // hides the window. Left set, it could be called with that list gone.
    f.window.SeenChanged = nullptr;
}

void TestPresenting::clockTextsMeasureAsTheFontDoes_data() {
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QString>("text");
    // Two weights of six texts: clocks, a pair of digits, dashes, and a text with letters, which
    // must measure right as well.
    for (const bool bold : {false, true}) {
        const char* weight = bold ? "bold" : "normal";
        for (const char* text : {"00:00", "19:48", "1:11:11", "88", "--:--", "Skladba: 12"})
            QTest::addRow("%s %s", weight, text) << bold << QString::fromLatin1(text);
    }
}

// The expected width comes from a fresh QFontMetrics, so a kept width that has gone wrong cannot
// agree with itself.
void TestPresenting::clockTextsMeasureAsTheFontDoes() {
    QFETCH(bool, bold);
    QFETCH(QString, text);
    const QFont font = platform::qt::interfaceFont(bold);
    platform::TextWidths& widths = platform::TextWidths::of(font);
    // Twice: the second answer comes from what the first measured.
    QCOMPARE(widths.advance(text), QFontMetrics(font).horizontalAdvance(text));
    QCOMPARE(widths.advance(text), QFontMetrics(font).horizontalAdvance(text));
}

void TestPresenting::clockTextsDrawAsTheFontDoes_data() {
    addFontAndRatioRows({1.0, 2.0});
}

// A clock's text drawn from the glyphs its pattern laid out shows the pixels of the text laid
// out anew, for texts of a pattern after its first.
void TestPresenting::clockTextsDrawAsTheFontDoes() {
    QFETCH(bool, bold);
    QFETCH(qreal, ratio);
    const QFont font = platform::qt::interfaceFont(bold);
    platform::TextWidths& widths = platform::TextWidths::of(font);
    const auto drawn = [&](const QString& text, const QGlyphRun* run) {
        // Two spare units on each side show parts of glyphs that reach past the advance. The size
        // is in device pixels: an advance of 30 and a height of 13 at ratio 2 would give 68 by 26.
        QImage image((QSizeF(widths.advance(text) + 4, widths.height()) * ratio).toSize(),
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        // A new QImage holds undefined pixels, which would make two equal drawings differ.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setPen(QColor(0x20, 0xe0, 0x40));
        painter.setFont(font);
        // Both ways of drawing take a point on the baseline, so the ascent puts the top of the
        // text at the top of the image.
        const QPointF at(2, widths.metrics().ascent());
        if (run) {
            painter.drawGlyphRun(at, *run);
        } else {
            painter.drawText(at, text);
        }
        return image;
    };
    for (const char* latin :
         {"00:00", "19:48", "59:07", "23:36", "1:11:11", "0:00:00", "9:58:47", "88", "--:--"}) {
        const QString text = QString::fromLatin1(latin);
        // Of these texts only "--:--" is no clock; "88" counts as one.
        const bool clock = !text.contains(u'-');
        const QGlyphRun* run = widths.clockRun(text);
        // The interface font's digits are alike, so its clocks take the run.
        QCOMPARE(run != nullptr, clock && widths.digitsAlike());
        // A font whose digits differ in width gives no run, and then only the null answer is
        // checked.
        if (run)
            QCOMPARE(drawn(text, run), drawn(text, nullptr));
    }
}

// A control is covered by a visible sibling stacked above it (or above one of its containers)
// that overlaps it, and by a container that clips it; never by what is hidden or below it.
void TestPresenting::whatCoversAControl() {
    QWidget window;
    window.resize(200, 100);
    QWidget control(&window);
    control.setGeometry(10, 10, 50, 20);
    QWidget sibling(&window);
    sibling.setGeometry(100, 10, 50, 20);
    QWidget hidden(&window);
    hidden.setGeometry(0, 0, 200, 100);
    hidden.hide();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!platform::coveredInWindow(control));
    sibling.move(40, 10);
    QVERIFY(platform::coveredInWindow(control));
    control.raise();
    QVERIFY(!platform::coveredInWindow(control));
    hidden.show();
    QVERIFY(!platform::coveredInWindow(control));  // stacked below the control
    hidden.raise();
    QVERIFY(platform::coveredInWindow(control));
    hidden.hide();
    QVERIFY(!platform::coveredInWindow(control));
    control.move(180, 10);  // partly outside its container
    QVERIFY(platform::coveredInWindow(control));
}

// Makes a QApplication, which widgets need. The moc output is included below because the class
// with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestPresenting)
#include "tst_presenting.moc"
