#pragma once

#include <QComboBox>

namespace platform {

// A combo box that assistive technology reads by its accessible name (what its label says),
// with its current text as its value. Qt's own combo box gives its current text as its name
// on Linux, so a screen reader would say "/" where the label says "Umístění".
class NamedComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit NamedComboBox(QWidget* parent = nullptr);
};

}  // namespace platform
