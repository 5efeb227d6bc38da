#pragma once

#include <QString>

// The program's own name and the maker's contact points, used in messages and the about box.
namespace TMaker {
inline const QString AppTitle = QStringLiteral("岑渥仓库管理软件");
inline const QString WebAddress = QStringLiteral("http://www.cenwo.com");
inline const QString ShopAddress = QStringLiteral("http://www.cenwo.com/shop");
inline const QString SupportMail = QStringLiteral("support@cenwo.com");
inline const QString ChatAddress = QStringLiteral("http://www.cenwo.com/service");
} // namespace TMaker
