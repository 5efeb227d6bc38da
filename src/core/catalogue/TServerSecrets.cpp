/*
 * Installs on a PostgreSQL account-set database a schema of PL/pgSQL and SQL functions that verify
 * and change operators' password and answer hashes, then hands the hash table and those functions
 * to a role that cannot log in. Each DDL string has a %1 slot that CreateFunctions fills with the
 * fixed search_path clause. The expected order is EnsureKeeper, then Secure: Secure calls
 * CreateFunctions, gives ownership to Keeper, and grants each station role column SELECT on every
 * non-hash column plus EXECUTE on the four callable functions. StationRoles supplies those roles,
 * and HashesReadable tells a client whether it can still read the hashes.
 */
#include "TServerSecrets.h"

#include "../datastore/TDbCatalogue.h"
#include "../datastore/TDialect.h"
#include "../datastore/TQuery.h"

namespace {

// Every function: the schema's own names and pg_catalog only (pg_temp last, so that no
// temporary object of the caller is found first); tables named with their schema.
const QString Path = QStringLiteral(" SET search_path = pg_catalog, pg_temp ");

// PBKDF2-HMAC-SHA256 with the server's own sha256(), no extension needed: the key's inner and
// outer blocks are made once, each round is two hashes. 210,000 rounds take about half a second.
const QString Pbkdf2Ddl = QStringLiteral(R"(
CREATE OR REPLACE FUNCTION wms_secrets.pbkdf2_sha256(secret bytea, salt bytea, rounds integer) RETURNS bytea
LANGUAGE plpgsql IMMUTABLE STRICT%1AS $f$
DECLARE
  k bytea := secret;
  ipad bytea;
  opad bytea;
  u bytea;
  acc bit(256);
BEGIN
  IF length(k) > 64 THEN
    k := sha256(k);
  END IF;
  k := k || decode(repeat('00', 64 - length(k)), 'hex');
  ipad := k;
  opad := k;
  FOR i IN 0..63 LOOP
    ipad := set_byte(ipad, i, get_byte(k, i) # 54);
    opad := set_byte(opad, i, get_byte(k, i) # 92);
  END LOOP;
  u := sha256(opad || sha256(ipad || salt || decode('00000001', 'hex')));
  acc := ('x' || encode(u, 'hex'))::bit(256);
  FOR i IN 2..rounds LOOP
    u := sha256(opad || sha256(ipad || u));
    acc := acc # ('x' || encode(u, 'hex'))::bit(256);
  END LOOP;
  RETURN decode(lpad(to_hex(substring(acc FROM 1 FOR 64)::bigint), 16, '0') ||
                lpad(to_hex(substring(acc FROM 65 FOR 64)::bigint), 16, '0') ||
                lpad(to_hex(substring(acc FROM 129 FOR 64)::bigint), 16, '0') ||
                lpad(to_hex(substring(acc FROM 193 FOR 64)::bigint), 16, '0'), 'hex');
END
$f$)");

// TPasswordHash::Verify: "pbkdf2-sha256$<rounds>$<salt>$<hash>" is verified, any other value is
// older plain text compared exactly after trimming; NULL never matches.
const QString MatchesDdl = QStringLiteral(R"(
CREATE OR REPLACE FUNCTION wms_secrets.matches(stored text, typed text) RETURNS boolean
LANGUAGE plpgsql IMMUTABLE%1AS $f$
DECLARE
  p text[];
  n integer;
  salt bytea;
  hash bytea;
BEGIN
  IF stored IS NULL OR typed IS NULL THEN
    RETURN false;
  END IF;
  p := string_to_array(btrim(stored, E' \t\n\r\f\v'), '$');
  IF array_length(p, 1) = 4 AND p[1] = 'pbkdf2-sha256' AND p[2] ~ '^[0-9]{1,8}$' THEN
    n := p[2]::integer;
    BEGIN
      salt := decode(p[3], 'base64');
      hash := decode(p[4], 'base64');
    EXCEPTION WHEN others THEN
      salt := NULL;
    END;
    IF salt IS NOT NULL AND n BETWEEN 1000 AND 10000000 AND length(salt) >= 8 AND length(hash) = 32 THEN
      RETURN wms_secrets.pbkdf2_sha256(convert_to(typed, 'UTF8'), salt, n) = hash;
    END IF;
  END IF;
  RETURN btrim(stored, E' \t\n\r\f\v') = typed;
END
$f$)");

// Codes and questions compare as citext does (lowered), passwords and answers exactly.
const QString CheckPasswordDdl = QStringLiteral(R"(
CREATE OR REPLACE FUNCTION wms_secrets.check_password(code text, password text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER%1AS $f$
  SELECT COALESCE(bool_or(wms_secrets.matches(u.userpassword::text, password)), false)
  FROM public.zluserinfo u WHERE lower(u.usercode::text) = lower(code)
$f$)");

// Locks the operator's row with FOR UPDATE before comparing, so a concurrent change cannot slip
// between the check and the update. It returns 0 when there is no such code, 2 when the old
// password does not match, and 1 after writing new_hash exactly as given.
const QString SetPasswordDdl = QStringLiteral(R"(
CREATE OR REPLACE FUNCTION wms_secrets.set_password(code text, old_password text, new_hash text) RETURNS integer
LANGUAGE plpgsql VOLATILE SECURITY DEFINER%1AS $f$
DECLARE
  stored text;
BEGIN
  SELECT u.userpassword::text INTO stored FROM public.zluserinfo u
   WHERE lower(u.usercode::text) = lower(code) FOR UPDATE;
  IF NOT FOUND THEN
    RETURN 0;
  END IF;
  IF NOT wms_secrets.matches(stored, old_password) THEN
    RETURN 2;
  END IF;
  UPDATE public.zluserinfo SET userpassword = new_hash WHERE lower(usercode::text) = lower(code);
  RETURN 1;
END
$f$)");

// Compares the question trimmed and lowered, and the answer through matches, so both a hashed and
// an older plain answer are accepted. On success it also sets loginfails back to 0.
const QString RecoverPasswordDdl = QStringLiteral(R"(
CREATE OR REPLACE FUNCTION wms_secrets.recover_password(code text, question text, answer text, new_hash text)
RETURNS boolean
LANGUAGE plpgsql VOLATILE SECURITY DEFINER%1AS $f$
BEGIN
  PERFORM 1 FROM public.zluserinfo u
   WHERE lower(u.usercode::text) = lower(code)
     AND lower(btrim(u.userwenti::text, E' \t\n\r\f\v')) = lower(question)
     AND wms_secrets.matches(u.userdaan::text, answer) FOR UPDATE;
  IF NOT FOUND THEN
    RETURN false;
  END IF;
  UPDATE public.zluserinfo SET userpassword = new_hash, loginfails = 0 WHERE lower(usercode::text) = lower(code);
  RETURN true;
END
$f$)");

// Requires the password, the old question and the old answer all in one row. The new question and
// answer are written as passed, so the caller supplies the answer in a form that matches can read.
const QString ChangeQuestionDdl = QStringLiteral(R"(
CREATE OR REPLACE FUNCTION wms_secrets.change_question(code text, password text, old_question text, old_answer text,
                                                       new_question text, new_answer text) RETURNS boolean
LANGUAGE plpgsql VOLATILE SECURITY DEFINER%1AS $f$
BEGIN
  PERFORM 1 FROM public.zluserinfo u
   WHERE lower(u.usercode::text) = lower(code)
     AND wms_secrets.matches(u.userpassword::text, password)
     AND lower(btrim(u.userwenti::text, E' \t\n\r\f\v')) = lower(old_question)
     AND wms_secrets.matches(u.userdaan::text, old_answer) FOR UPDATE;
  IF NOT FOUND THEN
    RETURN false;
  END IF;
  UPDATE public.zluserinfo SET userwenti = new_question, userdaan = new_answer
   WHERE lower(usercode::text) = lower(code);
  RETURN true;
END
$f$)");

// The functions by signature: the first two are helpers of the others.
const QStringList Functions = {
    QStringLiteral("wms_secrets.pbkdf2_sha256(bytea, bytea, integer)"),
    QStringLiteral("wms_secrets.matches(text, text)"),
    QStringLiteral("wms_secrets.check_password(text, text)"),
    QStringLiteral("wms_secrets.set_password(text, text, text)"),
    QStringLiteral("wms_secrets.recover_password(text, text, text, text)"),
    QStringLiteral("wms_secrets.change_question(text, text, text, text, text, text)"),
};
// Functions.mid(HelperCount) skips the first two entries, so station roles get EXECUTE only on the
// four entry points. The helpers run only inside the SECURITY DEFINER functions, as their owner,
// so the helpers must stay first in the list.
constexpr int HelperCount = 2;

} // namespace

namespace TServerSecrets {

// Any other code, permission denied included, counts as not missing and is left to the caller.
bool IsMissing(const QString &errorCode) {
    // invalid_schema_name, undefined_function
    return errorCode == QLatin1String("3F000") || errorCode == QLatin1String("42883");
}

QString NotUpgradedText(const QString &accountSet) {
    // Both %1 slots take the one argument.
    return QStringLiteral("服务器上的账套“%1”还没有升级：操作员的密码要改由服务器核对，工作站不能再读取它们。\n"
                          "请数据库管理员用管理员的登录运行一次\n"
                          "  wmsdb server --user postgres --account %1\n"
                          "（服务器地址和端口用 --host、--port 给出），然后再登录。")
        .arg(accountSet);
}

// Helpers are created before the functions that call them, so each body's references already exist
// when it is created.
void CreateFunctions(const QSqlDatabase &db) {
    // IF NOT EXISTS here, and CREATE OR REPLACE in the DDL, let this whole function run again on a
    // database that is already prepared.
    TQuery::ExecText(db, QStringLiteral("CREATE SCHEMA IF NOT EXISTS wms_secrets"));
    for (const QString &sql : {Pbkdf2Ddl, MatchesDdl, CheckPasswordDdl, SetPasswordDdl, RecoverPasswordDdl,
                               ChangeQuestionDdl})
        TQuery::ExecText(db, sql.arg(Path));
    // Removes the EXECUTE that PostgreSQL gives PUBLIC on every new function. Without this, any
    // login could call these SECURITY DEFINER functions as their owner.
    for (const QString &f : Functions)
        TQuery::ExecText(db, QStringLiteral("REVOKE ALL ON FUNCTION %1 FROM PUBLIC").arg(f));
}

// Looks the role up first, so that the usual case, where the role already exists, issues no CREATE
// ROLE.
void EnsureKeeper(const QSqlDatabase &db) {
    TQuery q(db, QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = :r"));
    q.Bind("r", Keeper).Exec();
    if (q.Next())
        return;
    try {
        // NOLOGIN means nobody connects as Keeper; the role only owns objects and runs the definer
        // functions.
        TQuery::ExecFormatted(db, QStringLiteral("CREATE ROLE %I NOLOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOINHERIT"),
                              Keeper);
    } catch (const TDbError &e) {
        // made meanwhile by another preparation
        if (e.Code() != QLatin1String("42710") && e.Code() != QLatin1String("23505"))
            throw;
    }
}

void Secure(const QSqlDatabase &db, const QStringList &stationRoles) {
    CreateFunctions(db);
    // Makes Keeper the owner and takes the default grants away from PUBLIC, so only the roles
    // granted below can resolve the functions.
    TQuery::ExecFormatted(db, QStringLiteral("ALTER SCHEMA wms_secrets OWNER TO %I"), Keeper);
    TQuery::ExecText(db, QStringLiteral("REVOKE ALL ON SCHEMA wms_secrets FROM PUBLIC"));
    for (const QString &f : Functions)
        TQuery::ExecFormatted(db, QStringLiteral("ALTER FUNCTION %1 OWNER TO %I").arg(f), Keeper);
    // As owner, Keeper keeps full rights on the table, so the functions can still read the hashes
    // after every other grant is revoked.
    TQuery::ExecFormatted(db, QStringLiteral("ALTER TABLE public.zluserinfo OWNER TO %I"), Keeper);
    TQuery::ExecText(db, QStringLiteral("REVOKE ALL ON public.zluserinfo FROM PUBLIC"));
    QStringList readable;
    // Reads the column list from the catalogue so that columns added later are granted too.
    // HashColumns is matched case-insensitively because the catalogue holds unquoted names
    // lowered.
    TQuery c(db, QStringLiteral("SELECT column_name FROM information_schema.columns WHERE table_schema = 'public' "
                                "AND table_name = 'zluserinfo' ORDER BY ordinal_position"));
    c.Exec();
    while (c.Next())
        if (!HashColumns.contains(c.Value(0).toString(), Qt::CaseInsensitive))
            readable << c.Value(0).toString();
    for (const QString &role : stationRoles) {
        // Whatever an older preparation allowed goes first: a table-wide SELECT would stand beside
        // the column grants.
        TQuery::ExecFormatted(db, QStringLiteral("REVOKE ALL ON public.zluserinfo FROM %I"), role);
        // Writes stay table-wide, so stations can still insert and update operators, including
        // their hash columns, without being able to read those columns.
        TQuery::ExecFormatted(db, QStringLiteral("GRANT INSERT, UPDATE, DELETE ON public.zluserinfo TO %I"), role);
        // SELECT is granted per column, so a station's SELECT * on this table fails; clients must
        // name the columns they read.
        TQuery::ExecFormatted(
            db, QStringLiteral("GRANT SELECT (%1) ON public.zluserinfo TO %I").arg(readable.join(QStringLiteral(", "))),
            role);
        // USAGE is needed to resolve the wms_secrets.* names; the EXECUTE grants alone would not
        // let a station call them.
        TQuery::ExecFormatted(db, QStringLiteral("GRANT USAGE ON SCHEMA wms_secrets TO %I"), role);
        for (const QString &f : Functions.mid(HelperCount))
            TQuery::ExecFormatted(db, QStringLiteral("GRANT EXECUTE ON FUNCTION %1 TO %I").arg(f), role);
    }
}

QStringList StationRoles(const QSqlDatabase &db) {
    // DISTINCT because one role owns many tables, and ORDER BY 1 gives a stable order. Keeper is
    // excluded because it owns zluserinfo after Secure.
    TQuery q(db, QStringLiteral("SELECT DISTINCT t.tableowner FROM pg_tables t JOIN pg_roles r ON r.rolname = t.tableowner "
                                "WHERE t.schemaname = 'public' AND NOT r.rolsuper AND r.rolname <> :k ORDER BY 1"));
    q.Bind("k", Keeper).Exec();
    QStringList roles;
    while (q.Next())
        roles << q.Value(0).toString();
    return roles;
}

bool HashesReadable(const QSqlDatabase &db) {
    // Other drivers have no column privileges, so the hashes are readable there.
    if (db.driverName() != QLatin1String("QPSQL"))
        return true;
    // From the catalogue's snapshot while an account set is being opened.
    const QSet<QString> unreadable =
        TDbCatalogue::UnreadableColumns(db, TDialect(TDBEngine::PostgreSQL), QStringLiteral("zluserinfo"));
    // Each name is lowered before the lookup, so the set is matched on lower-case names; a single
    // unreadable hash column gives false.
    for (const QString &c : HashColumns)
        if (unreadable.contains(c.toLower()))
            return false;
    return true;
}

} // namespace TServerSecrets
