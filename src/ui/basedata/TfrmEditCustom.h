#pragma once

#include "TfrmBaseBaseInfoInput.h"
#include "basedata/TPartnerPrices.h"

class TInputGrid;

// The partner (customer and supplier) dialog, with the partner's own price list below the
// fields (grdPrices: goods code, unit, price), saved with the partner in one unit of work.
class TfrmEditCustom : public TfrmBaseBaseInfoInput {
    Q_OBJECT
public:
    explicit TfrmEditCustom(QWidget *parent = nullptr);

    bool SaveNew() override;
    bool SaveEdit() override;

    TInputGrid *Prices() const { return FPrices; }

protected:
    void RowPrepared() override;

private:
    TResult GridPrices(QList<TPartnerPrice> &prices) const;
    bool Save(bool isNew);

    TInputGrid *FPrices = nullptr;
};
