#pragma once

class Tdm;

// Fills a fresh account set with a small, realistic demo company: classes, goods, partners,
// departments and staff, two warehouses, a bank account, and draft and audited bills whose
// stock rows agree with them. Throws TDbError.
namespace TDemoData {
void Fill(Tdm &dm);
}
