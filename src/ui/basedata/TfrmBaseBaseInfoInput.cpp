/*
 * Builds an add, edit or view dialog for one master-data member from its field list and moves the
 * field values in and out as text keyed by field name. FOpt holds the mode: 0 adding, 1 editing, 2
 * viewing; the Prepare methods set it, load the row through LoadRow and fill the widgets. Saving
 * runs Validate, then SaveNew or SaveEdit through the TBaseInfo core, and each successful save
 * goes through Notify, which tells this dialog's listeners and all open lists of the table.
 * SaveWith wraps a save and extra work in one transaction.
 */
#include "TfrmBaseBaseInfoInput.h"

#include "TBaseInfoPickers.h"
#include "datastore/Common.h"
#include "datastore/TMessages.h"
#include "catalogue/TSchema.h"
#include "shell/Tdm.h"
#include "shell/TTransactionGuard.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <exception>
#include <functional>
#include "datastore/TClock.h"

using namespace TBaseInfo;

namespace {

// A date editor shows this day as blank: a row without a date stays without one.
const QDate NoDate(1900, 1, 1);

// A drop-down whose opening shows a word list dialog instead of its own list.
class TWordCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Called instead of the list popup; when unset, opening the drop-down does nothing.
    std::function<void()> Pick;
    void showPopup() override {
        if (Pick)
            Pick();
    }
};

int ColumnWidth(const QString &table, const QString &column) {
    // Gives a limit only for text columns the schema knows; 0 means no limit.
    const TTableDef *t = TSchema::FindTable(table);
    const TColumnDef *c = t ? t->Column(column) : nullptr;
    return c && c->Type == TColType::Text ? c->Width : 0;
}

void SetComboText(QComboBox *combo, const QString &text, bool wordList) {
    if (wordList) {
        // A word list combo holds only the one current word; empty text leaves it with no item and
        // index -1, which FieldText reads as empty.
        combo->clear();
        if (!text.isEmpty())
            combo->addItem(text);
        combo->setCurrentIndex(text.isEmpty() ? -1 : 0);
        return;
    }
    // Empty text gives index -1, shown as blank.
    int i = text.isEmpty() ? -1 : combo->findText(text);
    if (i < 0 && !text.isEmpty()) {
        // A stored value outside the list is kept as it is rather than silently replaced.
        combo->addItem(text);
        i = combo->count() - 1;
    }
    combo->setCurrentIndex(i);
}

} // namespace

TfrmBaseBaseInfoInput::TfrmBaseBaseInfoInput(const TMember &member, QWidget *parent)
    : TfrmBaseInput(parent), FMember(member) {
    setObjectName(member.EditForm);
    setWindowTitle(QStringLiteral("新增记录"));

    // The base's first row gives way to the member's own order.
    FFields->removeWidget(lblCode);
    FFields->removeWidget(edtCode);
    lblCode->hide();

    // Fields per row: two label and editor pairs once the member has more than two fields, memos
    // counted, otherwise one. Example: five fields with one memo lay out the other four in two
    // rows of two.
    const int pairs = member.Fields.size() > 2 ? 2 : 1;
    int row = 0;
    int col = 0;
    QList<QWidget *> order;
    QList<const TInputField *> memos;
    for (const TInputField &f : member.Fields) {
        QWidget *w = MakeField(f);
        FWidgets.insert(f.Name, w);
        if (f.Kind == TFieldKind::Memo) {
            memos << &f;
            continue;
        }
        // The code field reuses the base's label and line edit, so it lands where the member lists
        // it.
        QLabel *label = f.Name == QLatin1String("edtCode") ? lblCode : new QLabel(this);
        label->setText(f.Label);
        label->setBuddy(w);
        label->show();
        FFields->addWidget(label, row, col * 2, Qt::AlignRight | Qt::AlignVCenter);
        if (f.Kind == TFieldKind::Class || f.Kind == TFieldKind::Employee) {
            auto *button = new QToolButton(this);
            button->setText(QStringLiteral(">>"));
            // The button is named btnAddCls for a class, else btn plus the field name after its
            // first three letters, so edtX gives btnX.
            button->setObjectName(f.Kind == TFieldKind::Class ? QStringLiteral("btnAddCls")
                                                              : QStringLiteral("btn") + f.Name.mid(3));
            button->setAccessibleName(f.Label.trimmed());
            button->setFocusPolicy(Qt::StrongFocus);
            auto *box = new QHBoxLayout;
            box->setSpacing(2);
            box->addWidget(w, 1);
            box->addWidget(button);
            FFields->addLayout(box, row, col * 2 + 1);
            order << w << button;
            // Class and Employee fields go through MakeField's default branch, so the widget is a
            // QLineEdit.
            auto *edit = static_cast<QLineEdit *>(w);
            if (f.Kind == TFieldKind::Class) {
                const QString table = member.ClassTable;
                connect(button, &QToolButton::clicked, this, [this, edit, table] {
                    // The choice replaces the field, an empty one too.
                    edit->setText(TBaseInfoPickers::ClassChoice()
                                      ? TBaseInfoPickers::ClassChoice()(table, this)
                                      : QString());
                });
            } else {
                connect(button, &QToolButton::clicked, this, [this, edit] {
                    // Without a hook the field is left as it is; the chosen name is trimmed.
                    if (TBaseInfoPickers::EmployeeChoice())
                        edit->setText(TBaseInfoPickers::EmployeeChoice()(this).trimmed());
                });
            }
        } else {
            FFields->addWidget(w, row, col * 2 + 1);
            order << w;
        }
        if (++col == pairs) {
            col = 0;
            ++row;
        }
    }
    // An unfinished last row is closed so that the memos start on a row of their own.
    if (col != 0)
        ++row;
    for (const TInputField *f : memos) {
        QWidget *w = FWidgets.value(f->Name);
        auto *label = new QLabel(f->Label, this);
        label->setBuddy(w);
        FFields->addWidget(label, row, 0, Qt::AlignRight | Qt::AlignTop);
        // Each memo spans every column after column 0: one column with one pair, three with two.
        FFields->addWidget(w, row, 1, 1, pairs * 2 - 1);
        order << w;
        ++row;
    }
    if (pairs == 2)
        FFields->setColumnMinimumWidth(2, 0);
    // Only the editor columns, 1 and 3, stretch; the labels keep their width.
    FFields->setColumnStretch(1, 1);
    if (pairs == 2)
        FFields->setColumnStretch(3, 1);

    order << btnAdd << btnSave << btnClose;
    // Tab moves through the fields in layout order, memos last, then Add, Save and Close.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(btnAdd, &QPushButton::clicked, this, &TfrmBaseBaseInfoInput::btnAddClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmBaseBaseInfoInput::btnSaveClick);
}

QWidget *TfrmBaseBaseInfoInput::MakeField(const TInputField &f) {
    QWidget *w = nullptr;
    switch (f.Kind) {
    case TFieldKind::Choice: {
        auto *combo = new QComboBox(this);
        combo->addItems(f.Items);
        // A default that is not among the items gives index -1, a blank choice.
        combo->setCurrentIndex(f.Items.indexOf(f.Default));
        w = combo;
        break;
    }
    case TFieldKind::WordList: {
        auto *combo = new TWordCombo(this);
        const int kind = f.WordKind;
        combo->Pick = [this, combo, kind] {
            if (!TBaseInfoPickers::WordChoice())
                return;
            // Choosing nothing keeps the word the field had.
            const QString word = TBaseInfoPickers::WordChoice()(kind, this).trimmed();
            if (!word.isEmpty())
                SetComboText(combo, word, true);
        };
        w = combo;
        break;
    }
    case TFieldKind::Date: {
        auto *date = new QDateEdit(this);
        date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        date->setCalendarPopup(true);
        date->setMinimumDate(NoDate);
        date->setSpecialValueText(QStringLiteral(" "));
        // A new date field starts at today; SetFieldText turns a missing or unreadable date into
        // the blank day.
        date->setDate(TClock::Today());
        w = date;
        break;
    }
    case TFieldKind::Memo: {
        auto *memo = new QPlainTextEdit(this);
        // Tab leaves the memo instead of typing a tab.
        memo->setTabChangesFocus(true);
        memo->setFixedHeight(memo->fontMetrics().lineSpacing() * 3 + 14);
        const int width = ColumnWidth(FMember.Table, f.Column);
        if (width > 0)
            connect(memo, &QPlainTextEdit::textChanged, memo, [memo, width] {
                const QString text = memo->toPlainText();
                if (text.size() > width) {
                    memo->setPlainText(text.left(width));
                    memo->moveCursor(QTextCursor::End);
                }
            });
        w = memo;
        break;
    }
    default: {
        QLineEdit *edit = f.Name == QLatin1String("edtCode") ? edtCode : new QLineEdit(this);
        const int width = ColumnWidth(FMember.Table, f.Column);
        if (width > 0)
            edit->setMaxLength(width);
        // Class text comes only from the >> button.
        if (f.Kind == TFieldKind::Class)
            edit->setReadOnly(true);
        if (f.Kind == TFieldKind::Money || f.Kind == TFieldKind::Number) {
            // Digits and one point, at most four decimals: what the column keeps exactly.
            edit->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[0-9]{0,14}(\\.[0-9]{0,4})?")), edit));
            edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        }
        w = edit;
    }
    }
    w->setObjectName(f.Name);
    w->setMinimumWidth(f.Kind == TFieldKind::Memo ? 300 : 240);
    return w;
}

QString TfrmBaseBaseInfoInput::FieldText(const QString &name) const {
    QWidget *w = Field(name);
    // The checks run in this order; a null widget gives an empty text.
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentIndex() < 0 ? QString() : c->currentText();
    if (auto *m = qobject_cast<QPlainTextEdit *>(w))
        return m->toPlainText();
    // The blank day reads back as empty, any other date in FormatDate's form.
    if (auto *d = qobject_cast<QDateEdit *>(w))
        return d->date() == NoDate ? QString() : FormatDate(d->date());
    return {};
}

void TfrmBaseBaseInfoInput::SetFieldText(const QString &name, const QString &text) {
    QWidget *w = Field(name);
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setText(text);
    else if (auto *c = qobject_cast<QComboBox *>(w))
        SetComboText(c, text, dynamic_cast<TWordCombo *>(c) != nullptr);
    else if (auto *m = qobject_cast<QPlainTextEdit *>(w))
        m->setPlainText(text);
    else if (auto *d = qobject_cast<QDateEdit *>(w)) {
        const QDate day = ParseDate(text);
        // An empty or unreadable date shows as the blank day.
        d->setDate(day.isValid() ? day : NoDate);
    }
}

TValues TfrmBaseBaseInfoInput::FieldValues() const {
    TValues v;
    // One entry per member field, memos and dates included, whatever the mode.
    for (const TInputField &f : FMember.Fields)
        v.insert(f.Name, FieldText(f.Name));
    return v;
}

void TfrmBaseBaseInfoInput::Fill(const TValues &values) {
    // Only the keys given are written; other fields keep their contents.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        SetFieldText(it.key(), it.value());
}

void TfrmBaseBaseInfoInput::FocusField(const QString &name) {
    QWidget *w = Field(name);
    // Skips fields that are disabled or hidden, such as a code field locked for editing.
    if (w && w->isEnabled() && w->isVisibleTo(this))
        w->setFocus();
}

void TfrmBaseBaseInfoInput::FocusOutcome(const TOutcome &o) {
    QWidget *w = Field(o.Field);
    if (!w)
        return;
    // Focuses the field the core blamed; for a word combo, the drop-down opens its word list
    // dialog.
    w->setFocus();
    if (auto *e = qobject_cast<QLineEdit *>(w); e && o.SelectAll)
        e->selectAll();
    if (auto *c = qobject_cast<QComboBox *>(w); c && o.DropDown)
        c->showPopup();
}

void TfrmBaseBaseInfoInput::PrepareAdd() {
    // FOpt 0 and an empty key: the next save inserts a new row.
    FOpt = 0;
    FRowKey.clear();
    setWindowTitle(QStringLiteral("新增记录"));
    ClearInputs(this);
    RowPrepared();
    FocusField(FMember.AddFocus);
}

bool TfrmBaseBaseInfoInput::PrepareEdit(const QString &key) {
    FOpt = 1;
    // The code stays editable unless the member fixes it on edit; Add stays off while editing.
    edtCode->setEnabled(!FMember.CodeFixedOnEdit);
    btnAdd->setEnabled(false);
    setWindowTitle(QStringLiteral("修改记录"));
    Tdm *dm = Tdm::Instance();
    TValues values;
    // Without Tdm the load fails with an empty message.
    const TResult r = dm ? LoadRow(*dm, FMember, key, values) : TResult::Fail(QString());
    if (!r.Ok) {
        ShowError(r.Message);
        return false;
    }
    Fill(values);
    // The trimmed key is the row that SaveEdit later updates.
    FRowKey = key.trimmed();
    RowPrepared();
    FocusField(FMember.EditFocus.isEmpty() ? FMember.AddFocus : FMember.EditFocus);
    return true;
}

bool TfrmBaseBaseInfoInput::PrepareView(const QString &key) {
    Tdm *dm = Tdm::Instance();
    TValues values;
    const TResult r = dm ? LoadRow(*dm, FMember, key, values) : TResult::Fail(QString());
    if (!r.Ok) {
        ShowError(r.Message);
        return false;
    }
    Fill(values);
    FRowKey = key.trimmed();
    // The widgets are locked only after filling, and FOpt 2 makes btnSaveClick ignore Save.
    SetViewOnly(this);
    FOpt = 2;
    RowPrepared();
    setWindowTitle(QStringLiteral("查看记录"));
    btnClose->setFocus();
    return true;
}

void TfrmBaseBaseInfoInput::AddRecord() {
    PrepareAdd();
    exec();
}

void TfrmBaseBaseInfoInput::EditRecord(const QString &ACode) {
    // The dialog opens only when the row loaded; otherwise the error has already been shown.
    if (PrepareEdit(ACode))
        exec();
}

void TfrmBaseBaseInfoInput::ViewRecord(const QString &ACode) {
    if (PrepareView(ACode))
        exec();
}

bool TfrmBaseBaseInfoInput::Validate() {
    Tdm *dm = Tdm::Instance();
    if (!dm)
        return false;
    TValues values = FieldValues();
    const TOutcome o = TBaseInfo::Validate(*dm, FMember, FOpt, values);
    // Blank numbers show what they are saved as.
    for (const TInputField &f : FMember.Fields)
        if ((f.Kind == TFieldKind::Money || f.Kind == TFieldKind::Number) &&
            FieldText(f.Name).trimmed().isEmpty())
            SetFieldText(f.Name, values.value(f.Name));
    // The numbers are written back before the refusal check, so they show even when saving is
    // refused.
    if (!o.Result.Ok) {
        ShowResult(o.Result);
        FocusOutcome(o);
        return false;
    }
    // A confirm question from the core must be answered yes to go on.
    if (!o.Confirm.isEmpty() && !AskYesNo(o.Confirm))
        return false;
    return true;
}

bool TfrmBaseBaseInfoInput::SaveNew() {
    Tdm *dm = Tdm::Instance();
    if (!dm)
        return false;
    const TOutcome o = TBaseInfo::SaveNew(*dm, FMember, FieldValues());
    if (!o.Result.Ok) {
        ShowResult(o.Result);
        FocusOutcome(o);
        return false;
    }
    // The new row's key comes from the core, so Notify and later edits use it.
    FRowKey = o.RowKey;
    Notify();
    return true;
}

bool TfrmBaseBaseInfoInput::SaveEdit() {
    Tdm *dm = Tdm::Instance();
    if (!dm)
        return false;
    // Updates the row loaded by PrepareEdit, keyed by FRowKey.
    const TOutcome o = TBaseInfo::SaveEdit(*dm, FMember, FRowKey, FieldValues());
    if (!o.Result.Ok) {
        ShowResult(o.Result);
        FocusOutcome(o);
        return false;
    }
    Notify();
    return true;
}

bool TfrmBaseBaseInfoInput::SaveWith(bool isNew, const TResult &checked, QWidget *focusOnRefusal,
                                     const std::function<TResult(Tdm &)> &extra) {
    Tdm *dm = Tdm::Instance();
    if (!dm)
        return false;
    auto refuse = [&](const TResult &r) {
        ShowResult(r);
        if (focusOnRefusal)
            focusOnRefusal->setFocus();
        return false;
    };
    // The caller's own checks are refused before any transaction is opened.
    if (!checked.Ok)
        return refuse(checked);
    try {
        TTransactionGuard guard(*dm);
        // Qualified calls run this class's own save even if a subclass overrides it; that save has
        // already shown its refusal, so only false is returned.
        if (!(isNew ? TfrmBaseBaseInfoInput::SaveNew() : TfrmBaseBaseInfoInput::SaveEdit()))
            return false;
        // The extra work runs inside the same transaction; when it is refused, Commit is skipped.
        if (const TResult r = extra(*dm); !r.Ok)
            return refuse(r);
        guard.Commit();
    } catch (const TDbError &e) {
        // Database errors from the save or the extra work are shown with a prefix and focus the
        // given widget.
        return refuse(TResult::Fail(QStringLiteral("提示：") + e.Text()));
    }
    return true;
}

void TfrmBaseBaseInfoInput::Notify() {
    // First this dialog's listeners, then every open list of the member's table through the shared
    // events.
    emit Saved(FRowKey);
    emit TBaseInfoEvents::Instance().RowSaved(FMember.Table, FRowKey);
}

void TfrmBaseBaseInfoInput::btnAddClick() {
    // Resets the dialog for a new row as PrepareAdd does, then enables Save and disables Add.
    FOpt = 0;
    setWindowTitle(QStringLiteral("新增记录"));
    ClearInputs(this);
    RowPrepared();
    FocusField(FMember.AddFocus);
    btnSave->setEnabled(true);
    btnAdd->setEnabled(false);
}

void TfrmBaseBaseInfoInput::btnSaveClick() {
    // Viewing saves nothing; a refused check stops before any write.
    if (FOpt == 2 || !Validate())
        return;
    if (FOpt == 0) {
        bool saved = false;
        try {
            // Failures thrown as std::exception are reported here instead of escaping the click.
            saved = SaveNew();
        } catch (const std::exception &e) {
            ShowError(QStringLiteral("保存失败，错误信息：") + QString::fromUtf8(e.what()));
            return;
        }
        if (saved) {
            ShowInfo(QStringLiteral("保存成功，可继续录入下笔记录。"));
            // After an insert the dialog stays open, reset for the next row.
            btnAddClick();
        }
        return;
    }
    bool saved = false;
    try {
        saved = SaveEdit();
    } catch (const std::exception &e) {
        ShowError(QStringLiteral("修改失败，错误信息：") + QString::fromUtf8(e.what()));
        return;
    }
    if (saved) {
        ShowInfo(QStringLiteral("保存成功，即将关闭该窗口。"));
        // After an edit the dialog closes as accepted.
        accept();
    }
}
