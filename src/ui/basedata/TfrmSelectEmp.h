#pragma once

#include "TfrmSelectBase.h"

// The employee picker: returns the chosen employee's name (bills keep the handler by name).
class TfrmSelectEmp : public TfrmSelectBase {
    Q_OBJECT
public:
    explicit TfrmSelectEmp(QWidget *parent = nullptr);

    QString GetEmpCode() const { return Result(); }
    // Shows the picker (filtered by initialText when given) and returns the name, or empty.
    static QString Pick(QWidget *parent = nullptr, const QString &initialText = {});

protected:
    void AddNewRecord() override;
};
