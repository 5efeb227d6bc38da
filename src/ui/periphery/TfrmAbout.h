#pragma once

#include "shell/TfrmBase.h"

// 关于: the program's name and the running build's versions, the maker and its web site.
class TfrmAbout : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget *parent = nullptr);
};
