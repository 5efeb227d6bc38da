#pragma once

#include "TfrmBaseInput.h"
#include "basedata/TBaseInfo.h"

#include <QHash>
#include <functional>

class Tdm;

class QComboBox;

// The edit dialog of a master table, built from the member's field list: labels and fields in
// two columns, drop-downs for states, date editors, the class field with its ">>" choice,
// number fields that take only an exact decimal. FOpt: 0 adding, 1 changing, 2 viewing.
class TfrmBaseBaseInfoInput : public TfrmBaseInput {
    Q_OBJECT
public:
    explicit TfrmBaseBaseInfoInput(const TBaseInfo::TMember &member, QWidget *parent = nullptr);

    const TBaseInfo::TMember &Member() const { return FMember; }
    int Opt() const { return FOpt; }
    // The key of the row being changed or shown; after a save, of the row saved.
    QString RowKey() const { return FRowKey; }

    virtual bool SaveNew();
    virtual bool SaveEdit();
    virtual bool Validate();
    // Set the mode, fill the fields and show the dialog modally.
    virtual void AddRecord();
    virtual void EditRecord(const QString &ACode);
    virtual void ViewRecord(const QString &ACode);

    // The same without showing (for callers that show the dialog themselves). Edit and view
    // return false, the error shown, when the row cannot be read.
    void PrepareAdd();
    bool PrepareEdit(const QString &key);
    bool PrepareView(const QString &key);

    QWidget *Field(const QString &name) const { return FWidgets.value(name); }
    QString FieldText(const QString &name) const;
    void SetFieldText(const QString &name, const QString &text);
    TBaseInfo::TValues FieldValues() const;

signals:
    void Saved(const QString &rowKey);

protected:
    // After the fields were cleared for a new row or filled from a stored one (FOpt set): what a
    // dialog keeps besides the member's fields.
    virtual void RowPrepared() {}
    // The row saved (isNew: added) together with what the dialog keeps beside it (extra, after
    // the row; checked: the dialog's own check of it, shown with the focus on focusOnRefusal when
    // refused), in one unit of work: a refusal of either saves neither.
    bool SaveWith(bool isNew, const TResult &checked, QWidget *focusOnRefusal,
                  const std::function<TResult(Tdm &)> &extra);
    // Focus, list or selection for a refused check or save.
    void FocusOutcome(const TBaseInfo::TOutcome &outcome);
    void FocusField(const QString &name);
    void Notify();

    int FOpt = 0;

private:
    void btnAddClick();
    void btnSaveClick();
    QWidget *MakeField(const TBaseInfo::TInputField &f);
    void Fill(const TBaseInfo::TValues &values);

    const TBaseInfo::TMember &FMember;
    QHash<QString, QWidget *> FWidgets;
    QString FRowKey;
};
