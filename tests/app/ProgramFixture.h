#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "ModelTestAccess.h"
#include "core/Program.h"
#include "mainwindow/PlayerView.h"
#include "mainwindow/PlayerWindow.h"
#include "menu/MenuView.h"
#include "menu/PopupWindow.h"
#include "platform/controls/WidgetAccess.h"
#include "platform/desktop/Desktop.h"
#include "player/PlayerModel.h"

// Every wait of the widget tests ends as soon as its condition holds; the limit only keeps a
// broken test from hanging, so it is generous enough for a loaded two-core machine running
// the sanitizers. QTRY_VERIFY and QTRY_COMPARE use it in place of Qt's 5 s.
constexpr int kWaitLimit = 30000;
#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, kWaitLimit)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression) \
    QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, kWaitLimit)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, kWaitLimit)

// The Qt widget behind a control, for events and geometry the control's own interface
// does not offer.
inline QWidget* widgetOf(platform::Control* control) {
    return platform::qt::widget(*control);
}
inline QWidget* widgetOf(platform::Window* window) {
    return platform::qt::widget(*window);
}

// A started program with its settings file in a fresh temporary folder.
struct ProgramFixture {
    QTemporaryDir folder;
    std::unique_ptr<core::Program> program;

    explicit ProgramFixture(const QByteArray& settings = {}) {
        program = std::make_unique<core::Program>();
        program->settingsPath = folder.filePath(QStringLiteral("MP3.ini"));
        if (!settings.isEmpty()) {
            QFile file(program->settingsPath);
            if (file.open(QIODevice::WriteOnly))
                file.write(settings);
        }
        program->Form_Load();
    }

    core::Program& operator*() { return *program; }
    core::Program* operator->() { return program.get(); }
    mainwindow::PlayerWindow& player() { return program->frmPlayer(); }
    menu::PopupWindow& popup() { return program->frmPopup(); }
    player::PlayerModel& model() { return program->model(); }
    mainwindow::PlayerView& view() { return program->playerView(); }
    menu::MenuView& menuView() { return program->menuView(); }

    static QString fixture(const QString& name) {
        return QDir(QStringLiteral(MELODECK_FIXTURES_DIR)).filePath(name);
    }

    // Opens a fixture as an accepted choice in the file dialog does, without playing it.
    void loadFile(const QString& name) {
        mediaOf(model()).setUrl(fixture(name));
        model().ApplyFileState(true);
    }
};

// Runs check on the next modal message box, then closes it with OK.
inline void withNextMessageBox(std::function<void(QMessageBox&)> check) {
    QTimer::singleShot(0, [check] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(10, [check] { withNextMessageBox(check); });
            return;
        }
        check(*box);
        box->button(QMessageBox::Ok)->click();
    });
}
