#pragma once

#include <QComboBox>

#include <functional>

// A drop-down list filled again each time it opens, so that what was added meanwhile (here or
// on another workstation) is offered. A database error while refilling is shown, and the list
// opens as it was.
class TRefillCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> BeforePopup;
    void showPopup() override;
};
