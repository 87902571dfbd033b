#pragma once

#include "platform/controls/Presenter.h"

namespace platform {

// Shows every change by Qt's painting: the control is repainted at the next paint.
class QtPresenter : public Presenter {
public:
    void changed(Control& control) override;
    void scrolled(Control& strip) override;
    void seenAgain(QWidget& window) override;
};

}  // namespace platform
