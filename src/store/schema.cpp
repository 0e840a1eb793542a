/*
 * Builds the list of table definitions once and answers questions about it: which tables exist,
 * what a table is called for a given counter, and which columns it has at creation or after the
 * upgrade. build() fills the list on the first call of tables(), and the lookups below search or
 * filter that same list. Per-counter tables are held under their prefix; counterTable() checks the
 * counter number and adds the suffix, and tableName() goes through it. A lookup that finds nothing
 * throws db::Error instead of returning an empty definition.
 */
#include "schema.h"

#include "secret.h"
#include "state.h"

namespace qz::schema {

using db::Column;
using db::Type;

namespace {

Column key(const QString& name, Type type = Type::Int)
{
    Column c;
    c.name = name;
    c.type = type;
    c.primaryKey = true;
    return c;
}

// The size matters to the text columns, which pass it through text(); the other types leave it at
// 0.
Column col(const QString& name, Type type = Type::Int, int size = 0)
{
    Column c;
    c.name = name;
    c.type = type;
    c.size = size;
    return c;
}

Column text(const QString& name, int size) { return col(name, Type::Text, size); }
Column single(const QString& name) { return col(name, Type::Single); }

// Two digits with a leading zero: 3 gives "03" and 12 gives "12". The results are part of real
// column names, so the format cannot change without losing existing columns.
QString nn(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

QList<Column> singles(const QStringList& names)
{
    QList<Column> out;
    for (const QString& n : names)
        out << single(n);
    return out;
}

// The PLU columns from Cod to GlassaturaTipo, shared with IMPORTADAQZ.
QList<Column> pluFields()
{
    // Cod must stay first, because build() marks column 0 of the PLU_ table as its primary key.
    // None is marked here, since IMPORTADAQZ has a key of its own.
    return {col("Cod"),
            text("Descrizione1", 50),
            text("Descrizione2", 50),
            single("Prezzo"),
            col("ModoVEN"),
            single("Tara"),
            col("GGScad"),
            col("ModoScad"),
            col("CodMer"),
            text("FormatoBCR", 12),
            col("IdTracciabilita"),
            col("NumTasto"),
            col("IdRicetta"),
            col("IDEtichetta"),
            col("FlgPrezzo", Type::Byte),
            text("TestoGenerico", 50),
            col("TipoBCR"),
            single("Sconto"),
            col("Reparto"),
            col("IdNutrizionali"),
            text("Lotto", 50),
            col("TipoLotto"),
            col("Glassatura"),
            col("GlassaturaTipo")};
}

QList<TableDef> build()
{
    // The order of the entries is the order in which tables() and counterTables() hand them out.
    // In each entry the first flag is perCounter, the second byUpgrade, and the last list holds
    // the columns added by the upgrade only.
    QList<TableDef> t;

    t << TableDef{"NOMEDB", false, false,
                  {key("Id", Type::AutoIncrement), text("Nome", 250), text("Giorno", 100)}, {}};
    t << TableDef{"MESSTX", false, false, {key("Idmess", Type::AutoIncrement), text("Testo", 250)}, {}};
    t << TableDef{"MESSRX", false, false,
                  {key("Idmess", Type::AutoIncrement), text("Testo", 250), text("Risposta", 250)}, {}};

    {
        TableDef b{"BANCHI", false, false, {key("IdBanco"), text("Descrizione", 50)}, {}};
        // The loops give NomeOP01 to NomeOP08, Tara01 to Tara12 and IDBIL01 to IDBIL08; with the
        // key, Descrizione and FLGTUTTE the table has 31 columns.
        for (int i = 1; i <= 8; ++i)
            b.columns << text("NomeOP" + nn(i), 10);
        for (int i = 1; i <= 12; ++i)
            b.columns << single("Tara" + nn(i));
        for (int i = 1; i <= 8; ++i)
            b.columns << col("IDBIL" + nn(i));
        b.columns << col("FLGTUTTE");
        t << b;
    }
    {
        TableDef b{"BILANCE", false, false,
                   {key("ID"), col("NBanco"), col("Modello"), col("Porta"), text("IP", 20)}, {}};
        // The four columns of one number stand together: TestiFissi01, Allinea01, FlgBold01,
        // Dimensioni01, then those of 02. Code that reads by position must step by four.
        for (int i = 1; i <= 30; ++i)
            b.columns << text("TestiFissi" + nn(i), 30) << col("Allinea" + nn(i))
                      << col("FlgBold" + nn(i)) << col("Dimensioni" + nn(i));
        for (int i = 1; i <= 5; ++i)
            b.columns << col("CorpoBold" + nn(i)) << col("CorpoDimensioni" + nn(i));
        for (int i = 1; i <= 16; ++i)
            b.columns << col("FlagBil" + nn(i));
        b.columns << text("Barcode", 12) << col("NumeroMaxOP") << col("NumLineeInt")
                  << col("NumLineeCima") << col("NumeroBmpLogo");
        t << b;
    }
    // Parola holds a salted digest, so it is as wide as the digest.
    t << TableDef{"OP", false, false,
                  {key("IdOp"), text("Nome", 50), text("Parola", PAROLA_DIGEST_MAX), col("FlgMaster")}, {}};
    t << TableDef{"OPERAZIONI", false, false,
                  {key("Id", Type::AutoIncrement), text("NomeOP", 50), text("DataOP", 20),
                   text("OraOP", 20), text("Descrizione", 200)},
                  {}};
    {
        TableDef v{"VENDOP", false, false,
                   {key("Id", Type::AutoIncrement), col("IdOp"), text("NomeOP", 50), text("Data", 10),
                    col("IdBanco")},
                   {}};
        // All the figures are Single, the counts such as NumOP and Scontrini included.
        v.columns << singles({"NumOP", "TotOP", "NumRE", "TotRE", "NumST", "TotST", "NumSC", "TotSC",
                              "Scontrini", "TotGEN"});
        t << v;
    }
    {
        TableDef v{"VENDPLU", false, false,
                   {key("Id", Type::AutoIncrement), col("Cod"), text("Descrizione1", 50), text("Data", 10),
                    col("IdBanco")},
                   {}};
        v.columns << singles({"Qta", "NumOP", "TotOP", "NumST", "TotST", "NumSC", "TotSC", "TotGEN"});
        t << v;
    }
    {
        // The same figures as VENDOP, but without Data and IdBanco, so a row here is tied to
        // neither a day nor a counter. VENDPLUTEMP differs from VENDPLU in the same way. A figure
        // added to one list has to be added to its twin by hand.
        TableDef v{"VENDOPTEMP", false, false,
                   {key("Id", Type::AutoIncrement), col("IdOp"), text("NomeOP", 50)}, {}};
        v.columns << singles({"NumOP", "TotOP", "NumRE", "TotRE", "NumST", "TotST", "NumSC", "TotSC",
                              "Scontrini", "TotGEN"});
        t << v;
    }
    {
        TableDef v{"VENDPLUTEMP", false, false,
                   {key("Id", Type::AutoIncrement), col("Cod"), text("Descrizione1", 50)}, {}};
        v.columns << singles({"Qta", "NumOP", "TotOP", "NumST", "TotST", "NumSC", "TotSC", "TotGEN"});
        t << v;
    }

    // Per counter.
    {
        TableDef p{"PLU_", true, false, pluFields(), {}};
        // pluFields() returns a fresh list at each call, so marking Cod here does not make it a
        // key in IMPORTADAQZ.
        p.columns[0].primaryKey = true;
        p.columns << col("NumeroANI") << col("FlgVariato") << text("CampiModificati", 30);
        t << p;
    }
    // Common shape of the nutrition and traceability tables: a key, a description and ten text
    // lines. The numbers have no leading zero here, D1 to D10, unlike the names made with nn().
    auto sheet = [](const QString& prefix) {
        TableDef s{prefix, true, false, {key("Id"), text("Descrizione", 50)}, {}};
        for (int i = 1; i <= 10; ++i)
            s.columns << text("D" + QString::number(i), 50);
        return s;
    };
    {
        TableDef n = sheet("NUTRIZIONALI_");
        n.columns << col("LenRigo", Type::Integer);
        // The column is in both lists on purpose: columns is the complete set, and this second
        // list makes creationColumns() leave it out.
        n.upgradeOnlyColumns << "LenRigo";
        t << n;
    }
    t << sheet("TRACCIABILITA_");
    t << TableDef{"CATEGORIE_", true, false, {key("Id"), text("Descrizione", 50)}, {}};
    {
        TableDef r{"RICETTE_", true, false,
                   {key("IdRicetta"), text("Descrizione", 50), col("TipoFNT"), col("FlgDurva")}, {}};
        // Pairs again, RigoP1, RigoV1, RigoP2 and so on up to RigoV20, forty columns without
        // leading zeros.
        for (int i = 1; i <= 20; ++i)
            r.columns << text("RigoP" + QString::number(i), 50) << text("RigoV" + QString::number(i), 50);
        r.columns << text("CampiModificati", 30);
        r.upgradeOnlyColumns << "CampiModificati";
        t << r;
    }
    t << TableDef{"IMGART_", true, false, {key("Cod"), col("Img", Type::OleObject)}, {}};

    // Made by the upgrade.
    t << TableDef{"IMPORTAPLU", false, true,
                  {key("Id"), col("Cod"), text("Descrizione1", 50), single("Prezzo"), text("Categoria", 50),
                   col("Reparto"), text("Barcode", 20), col("ModoVEN"), col("GGScad"), col("NumTasto"),
                   col("FlgImporta")},
                  {}};
    {
        // Id is the key and Cod an ordinary column, so the same Cod may appear in several imported
        // rows.
        TableDef q{"IMPORTADAQZ", false, true, {key("Id")}, {}};
        q.columns << pluFields();
        q.columns << col("FlgVariato") << text("CampiModificati", 30) << col("FlgImporta");
        t << q;
    }
    t << TableDef{"IMGBIL", false, true,
                  {key("Cod"), col("Pagina"), col("Numero"), col("Secondi"), col("FlgAbilita"),
                   col("Img", Type::OleObject)},
                  {}};
    t << TableDef{"VARIATI", false, true,
                  {key("Codice"), text("Nota1", 50), text("Nota2", 50), single("Valore1"), single("Valore2")},
                  {}};
    t << TableDef{"STAMPE", false, true,
                  {key("Id", Type::AutoIncrement), text("Rigo", 200), single("Valore")}, {}};
    return t;
}

} // namespace

const QList<TableDef>& tables()
{
    // Built on the first call and kept until the program ends, so the references returned here and
    // by table() stay valid.
    static const QList<TableDef> all = build();
    return all;
}

QList<TableDef> counterTables()
{
    QList<TableDef> out;
    for (const TableDef& t : tables())
        if (t.perCounter)
            out << t;
    return out;
}

const TableDef& table(const QString& nameOrPrefix)
{
    // The whole name must match, in upper or lower case: "plu_" finds the PLU_ entry, but a real
    // table name with a counter's suffix finds nothing and throws.
    for (const TableDef& t : tables())
        if (t.name.compare(nameOrPrefix, Qt::CaseInsensitive) == 0)
            return t;
    throw db::Error(db::ErrNoTable, QStringLiteral("Tabella sconosciuta: ") + nameOrPrefix);
}

// Taking 64 bits lets a number that is too large be refused instead of wrapping into the range: 0
// and 32768 are both invalid. It also keeps the cast to int in counterTable() from losing
// anything.
bool validCounter(qint64 banco) { return banco >= 1 && banco <= 32767; }

QString counterTable(const QString& prefix, qint64 banco)
{
    if (!validCounter(banco))
        throw db::Error(db::ErrBadName, QStringLiteral("Numero banco non valido: %1").arg(banco));
    return prefix + suffissoBanco(static_cast<int>(banco));
}

QString tableName(const TableDef& t, qint64 banco)
{
    // The default counter 0 is fine for a plain table, where it is ignored; for a per-counter
    // table it is invalid and throws.
    return t.perCounter ? counterTable(t.name, banco) : t.name;
}

QList<db::Column> creationColumns(const TableDef& t)
{
    QList<db::Column> out;
    for (const db::Column& c : t.columns)
        if (!t.upgradeOnlyColumns.contains(c.name))
            out << c;
    return out;
}

QList<db::Column> fullColumns(const TableDef& t) { return t.columns; }

db::Column column(const TableDef& t, const QString& name)
{
    // Searches the complete set, so columns added only by the upgrade, such as LenRigo, are found
    // too. The result is a copy, and changing it leaves the definition alone.
    for (const db::Column& c : t.columns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    throw db::Error(db::ErrNoColumn, QStringLiteral("Campo sconosciuto: ") + name);
}

} // namespace qz::schema
