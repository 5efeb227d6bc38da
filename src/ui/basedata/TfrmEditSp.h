#pragma once

#include "TfrmBaseBaseInfoInput.h"
#include "basedata/TGoodsUnits.h"

class TInputGrid;

// The goods dialog, with the goods' further units below the fields (grdUnits): name, factor to
// the base unit, bar code and prices, saved with the goods in one unit of work.
class TfrmEditSp : public TfrmBaseBaseInfoInput {
    Q_OBJECT
public:
    explicit TfrmEditSp(QWidget *parent = nullptr);

    bool SaveNew() override;
    bool SaveEdit() override;

    TInputGrid *Units() const { return FUnits; }

protected:
    void RowPrepared() override;

private:
    // The grid's rows as units; a factor or price that is no number is refused naming it.
    TResult GridUnits(QList<TGoodsUnit> &units) const;
    bool Save(bool isNew);

    TInputGrid *FUnits = nullptr;
};
