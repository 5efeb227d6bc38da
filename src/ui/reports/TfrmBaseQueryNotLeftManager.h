#pragma once

#include "TfrmBaseQueryManager.h"

// A query page without a condition panel: toolbar and grid.
class TfrmBaseQueryNotLeftManager : public TfrmBaseQueryManager {
    Q_OBJECT
public:
    explicit TfrmBaseQueryNotLeftManager(QWidget *parent = nullptr) : TfrmBaseQueryManager(parent) {}
};
