#pragma once

#include "TfrmBaseBaseInfoManager.h"

// A plain master-data list: toolbar and grid, no class tree and no search bar.
class TfrmBaseBaseInfoNotLeftManager : public TfrmBaseBaseInfoManager {
    Q_OBJECT
public:
    explicit TfrmBaseBaseInfoNotLeftManager(const TBaseInfo::TMember *member, QWidget *parent = nullptr)
        : TfrmBaseBaseInfoManager(member, parent) {}
};
