#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "core/Program.h"
#include "mainwindow/PlayerWindow.h"
#include "menu/PopupWindow.h"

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

    static QString fixture(const QString& name) {
        return QDir(QStringLiteral(MELODECK_FIXTURES_DIR)).filePath(name);
    }
};
