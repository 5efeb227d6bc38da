#pragma once

#include "../datastore/TResult.h"
#include "TBillStore.h"

#include <QJsonObject>

class Tdm;

// A bill as a JSON object, for the admin command line: read into a draft the way the entry
// window fills one (goods through the goods pick, partner details from the partner), and a
// stored bill written back out.
//
//   {"type": "CKJH", "date": "2026-03-01", "handler": "张伟", "partner": "GY001",
//    "warehouse": "1", "note": "…", "lines": [{"SpCode": "SP001", "SpQty": "3", "SpPrice": "12.5"}]}
//
// Header keys: date, handler, partner, partnerAddr, partnerPhone, partnerMan, warehouse,
// outWarehouse, sourceCode, note, remark, account. A partner, department or warehouse may be
// given by its key alone ("GY001", "1"); the name is looked up. Line keys are the grid's columns
// by field or title; what is not given comes from the goods as the goods pick fills it.
namespace TBillJson {

// The bill type the object names; nullptr with the reason in error.
const TBillTypeInfo *TypeOf(const QJsonObject &bill, QString *error);
// The bill type a code belongs to, by its prefix; nullptr when none.
const TBillTypeInfo *TypeOfCode(const QString &code);
// The draft the object describes; a failure names the key or line at fault.
TResult ToDraft(Tdm &dm, const TBillTypeInfo &type, const QJsonObject &bill, TBillDraft &draft);
// A stored bill: type, code, state, total, header and lines by their grid fields.
QJsonObject FromSaved(const TBillTypeInfo &type, const QString &code, const TSavedBill &saved);

} // namespace TBillJson
