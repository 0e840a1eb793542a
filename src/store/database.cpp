// Creation of a new database, the counter tables, the upgrade that runs
// before every opening, and the opening and closing of Archivio.
#include "database.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <functional>

#include "ask.h"
#include "ini.h"
#include "log.h"
#include "paths.h"
#include "schema.h"
#include "secret.h"
#include "state.h"
#include "vb.h"

namespace qz {

// Creation writes these into the first scale's row as fixed texts 22 and 23, so a change shows
// only in archives created afterwards, not in existing ones.
const QString INDIRIZZO_COSTRUTTORE = QStringLiteral("Via Roma, 1");
const QString CITTA_COSTRUTTORE = QStringLiteral("00100 Roma");

namespace {

using schema::TableDef;

// The pointer form of dynamic_cast gives null for other exception types instead of throwing, so
// those fall through to what(), whose bytes are read in the system's local encoding.
QString errorText(const std::exception& e)
{
    if (auto* d = dynamic_cast<const db::Error*>(&e))
        return d->testo();
    return QString::fromLocal8Bit(e.what());
}

// Every creation statement goes to the trace log before it runs.
void createLogged(db::Database& d, const QString& name, const QList<db::Column>& cols)
{
    SCRIVI_LOG_TX(QStringLiteral("CREADB"), db::createTableText(name, cols));
    d.createTable(name, cols);
}

// An INSERT with every value bound; the logged text shows only placeholders,
// so no value (a password digest above all) reaches the log.
void insertLogged(db::Database& d, const QString& table, const QList<std::pair<QString, QVariant>>& row)
{
    QStringList names, marks;
    QVariantList values;
    // Names, marks and values grow together, so the n-th placeholder is bound to the n-th value:
    // columns A and B of a table T give INSERT INTO T (A, B) VALUES (?, ?).
    for (const auto& [name, value] : row) {
        names << name;
        marks << QStringLiteral("?");
        values << value;
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    SCRIVI_LOG_TX(QStringLiteral("CREADB"), sql);
    d.execute(sql, values);
}

// No transaction is started here; buildNewDatabase() calls this inside its own, so the tables of
// counter 1 are committed together with the rest of the new archive.
void createCounterTables(db::Database& d, int16_t idBanco)
{
    for (const TableDef& t : schema::counterTables())
        createLogged(d, schema::tableName(t, idBanco), schema::creationColumns(t));
}

QList<std::pair<QString, QVariant>> counterRow(int idBanco)
{
    QList<std::pair<QString, QVariant>> r;
    r.append({"IdBanco", idBanco});
    r.append({"Descrizione", QStringLiteral("BANCO N.%1").arg(idBanco)});
    // The column number has two digits and the text does not: i = 3 gives column NomeOP03 the text
    // OP.3.
    for (int i = 1; i <= 8; ++i)
        r.append({QStringLiteral("NomeOP%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("OP.%1").arg(i)});
    for (int i = 1; i <= 12; ++i)
        r.append({QStringLiteral("Tara%1").arg(i, 2, 10, QLatin1Char('0')), 0.0});
    // Counter 1 starts with IDBIL01 at 1, the same number as the ID in firstScaleRow(), and the
    // other seven at 0; for a different counter all eight are 0.
    for (int i = 1; i <= 8; ++i)
        r.append({QStringLiteral("IDBIL%1").arg(i, 2, 10, QLatin1Char('0')), (i == 1 && idBanco == 1) ? 1 : 0});
    r.append({"FLGTUTTE", 0});
    return r;
}

QList<std::pair<QString, QVariant>> firstScaleRow()
{
    struct Fisso {
        QString testo;
        int allinea, bold, dimensioni;
    };
    // The position in this array decides the column number, so inserting or removing an entry
    // moves the ones after it to other columns. With fewer than 30 entries the last columns would
    // get empty texts and zeros.
    static const Fisso fissi[30] = {
        {"LOTTO", 0, 0, 0},           {"Auricolare", 0, 0, 0},       {"Categoria", 0, 0, 0},
        {"Nato in", 0, 0, 0},         {"Eta", 0, 0, 0},              {"Allevato", 0, 0, 0},
        {"Macellato", 0, 0, 0},       {"Cod. Macello", 0, 0, 0},     {"Razza", 0, 0, 0},
        {" ", 0, 0, 0},               {"Val. Energetico", 0, 0, 0},  {" ", 0, 0, 0},
        {"Grassi", 0, 0, 0},          {"Grassi saturi", 0, 0, 0},    {"Carboidrati", 0, 0, 0},
        {"Zuccheri", 0, 0, 0},        {"Proteine", 0, 0, 0},         {"Fibre", 0, 0, 0},
        {"Sale", 0, 0, 0},            {" ", 0, 0, 0},                {"ORBELA Srl", 1, 0, 4},
        {INDIRIZZO_COSTRUTTORE, 1, 0, 1}, {CITTA_COSTRUTTORE, 1, 0, 1},
        {"Bilance Elettroniche", 1, 0, 1}, {"Grazie per la preferenza", 1, 0, 1},
        {" ", 1, 0, 1},               {" ", 1, 0, 1},                {" ", 1, 0, 1},
        {" ", 1, 0, 1},               {" ", 1, 0, 1}};
    static const int corpoDimensioni[5] = {2, 1, 1, 1, 2};

    // Two digits with a leading zero, as the column names need: 7 gives 07 and 12 gives 12.
    auto nn = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    QList<std::pair<QString, QVariant>> r;
    r.append({"ID", 1});
    r.append({"NBanco", 1});
    r.append({"Modello", 1});
    r.append({"Porta", 1001});
    r.append({"IP", QStringLiteral("192.168.1.100")});
    for (int i = 1; i <= 30; ++i) {
        // Columns count from 1 and the array from 0: i = 21 reads entry 20, so Allinea21 becomes 1
        // and Dimensioni21 becomes 4.
        const Fisso& f = fissi[i - 1];
        r.append({"TestiFissi" + nn(i), f.testo});
        r.append({"Allinea" + nn(i), f.allinea});
        r.append({"FlgBold" + nn(i), f.bold});
        r.append({"Dimensioni" + nn(i), f.dimensioni});
    }
    for (int i = 1; i <= 5; ++i) {
        r.append({"CorpoBold" + nn(i), 0});
        r.append({"CorpoDimensioni" + nn(i), corpoDimensioni[i - 1]});
    }
    for (int i = 1; i <= 16; ++i)
        r.append({"FlagBil" + nn(i), (i == 4 || i == 5 || i == 6 || i == 13) ? 1 : 0});
    r.append({"Barcode", QStringLiteral("2CCCCC0TTTTT")});
    r.append({"NumeroMaxOP", 4});
    r.append({"NumLineeInt", 6});
    r.append({"NumLineeCima", 5});
    r.append({"NumeroBmpLogo", 0});
    return r;
}

QList<std::pair<QString, QVariant>> operatorRow(int id, const QString& nome, const QString& digest)
{
    return {{"IdOp", id}, {"Nome", nome}, {"Parola", digest.isEmpty() ? QStringLiteral("") : digest}, {"FlgMaster", 1}};
}

constexpr int kMaxPassword = 10;

// The password of a built-in operator, from a settings key set at
// installation. A missing or too long one leaves the operator without a
// usable password (an empty Parola never matches at login), and the user is
// told which key to set.
QString builtInPassword(const QString& chiave)
{
    const QString pw = LEGGI_INI(chiave);
    if (pw.isEmpty()) {
        MsgBox(QStringLiteral("CHIAVE %1 NON IMPOSTATA IN ORBCFG.INI!\r\n"
                              "L'OPERATORE NON AVRA' UNA PASSWORD VALIDA.")
                   .arg(chiave),
               vbOKOnly, QStringLiteral("AVVISO"), 1);
        return {};
    }
    // The limit applies to the text as read from the settings: ten characters pass, eleven are
    // refused whole rather than cut to fit.
    if (pw.length() > kMaxPassword) {
        MsgBox(QStringLiteral("CHIAVE %1 IN ORBCFG.INI TROPPO LUNGA (MASSIMO %2 CARATTERI)!\r\n"
                              "L'OPERATORE NON AVRA' UNA PASSWORD VALIDA.")
                   .arg(chiave)
                   .arg(kMaxPassword),
               vbOKOnly, QStringLiteral("AVVISO"), 1);
        return {};
    }
    // The digest is made from the upper-case form, so whatever is compared with it must be put in
    // upper case first.
    return UCase(pw);
}

// Each row gets its own salt, even when two operators share a password.
QString digestOrNothing(const QString& password)
{
    return password.isEmpty() ? QString() : passwordDigest(password);
}

void removeDatabaseFiles(const QString& path)
{
    // SQLite can leave these companion files beside a database, so removing the main file alone
    // could leave some behind. QFile::remove() just returns false for a file that does not exist.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

// Builds the whole new database under a temporary name beside the target and
// renames it only when complete, so a failure leaves no half-built file.
void buildNewDatabase(const QString& target, const QString& pw99, const QString& pw1)
{
    const QFileInfo fi(target);
    // The temporary file lies in the target's own folder, so the rename stays on one file system.
    // For PROVA.MDB the name is .PROVA.MDB. followed by twelve hexadecimal digits of a fresh UUID
    // and .tmp, which keeps it apart from a leftover of an earlier run.
    const QString temp = fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QLatin1Char('.') +
                         QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".tmp");
    try {
        {
            // The inner block ends the lives of tx and d before the rename, because Windows does
            // not normally rename a file that is still open. tx is declared after d and is
            // therefore destroyed first, while the database still exists.
            auto d = db::Database::create(temp);
            db::Transaction tx(*d);
            auto t = [](const char* n) -> const TableDef& { return schema::table(QLatin1String(n)); };

            createLogged(*d, "NOMEDB", schema::creationColumns(t("NOMEDB")));
            insertLogged(*d, "NOMEDB",
                         {{"Nome", fi.fileName()},
                          {"Giorno", QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))}});
            createLogged(*d, "MESSTX", schema::creationColumns(t("MESSTX")));
            createLogged(*d, "MESSRX", schema::creationColumns(t("MESSRX")));
            createLogged(*d, "BANCHI", schema::creationColumns(t("BANCHI")));
            createCounterTables(*d, 1);
            insertLogged(*d, "BANCHI", counterRow(1));
            createLogged(*d, "BILANCE", schema::creationColumns(t("BILANCE")));
            insertLogged(*d, "BILANCE", firstScaleRow());
            createLogged(*d, "OP", schema::creationColumns(t("OP")));
            insertLogged(*d, "OP", operatorRow(99, QStringLiteral("TECNICO"), digestOrNothing(pw99)));
            insertLogged(*d, "OP", operatorRow(91, QStringLiteral("SINGLE TICKET"), digestOrNothing(pw99)));
            insertLogged(*d, "OP", operatorRow(1, QStringLiteral("AMMINISTRATORE"), digestOrNothing(pw1)));
            for (const char* n : {"OPERAZIONI", "VENDOP", "VENDPLU", "VENDOPTEMP", "VENDPLUTEMP"})
                createLogged(*d, QLatin1String(n), schema::creationColumns(t(n)));
            tx.commit();
        }
        // The target may have appeared while the tables were being built, after CREADB() looked
        // for it, so it is checked again; QFile::rename() also refuses to replace an existing
        // file. Either way the throw leads to the cleanup below.
        if (QFileInfo::exists(target) || !QFile::rename(temp, target))
            throw db::Error(db::ErrExists, QStringLiteral("Impossibile creare il file %1").arg(target));
    } catch (...) {
        // When building failed, unwinding has already destroyed tx and d, so they no longer hold
        // the file when it is removed. The bare throw passes the same exception on for CREADB() to
        // report.
        removeDatabaseFiles(temp);
        throw;
    }
}

// Ends a failed creation: logs it, tells the user and clears the current archive name. The reason
// follows a colon in the log and stands on its own line in the message box.
void failCreation(const QString& testo, const QString& motivo = QString())
{
    SCRIVI_LOG_TX(QStringLiteral("ERRORE"), motivo.isEmpty() ? testo : testo + QStringLiteral(": ") + motivo);
    MsgBox(motivo.isEmpty() ? testo : testo + QLatin1Char('\n') + motivo, vbOKOnly, QStringLiteral("ERRORE"), 3);
    StatoProgramma.ATTUALEDB.clear();
}

// Each cursor is constructed with a reference to the open database, so the cursors must go before
// Archivio.DB is replaced. A cursor added to Archivio needs an entry here, in APRE_DB() and in
// CHIUDE_DB().
void resetCursors()
{
    Archivio.BANCHI.reset();
    Archivio.PLU.reset();
    Archivio.BILANCE.reset();
    Archivio.MESSTX.reset();
    Archivio.MESSRX.reset();
    Archivio.RICETTE.reset();
    Archivio.NUTRIZIONALI.reset();
    Archivio.TRACCIABILITA.reset();
    Archivio.CATEGORIE.reset();
    Archivio.OP.reset();
    Archivio.OPERAZIONI.reset();
    Archivio.NOMEDB.reset();
    Archivio.VARIATI.reset();
    Archivio.IMPORTAPLU.reset();
}

} // namespace

// Asks for a name, checks it, builds the archive and only then makes it the current one. Each
// early way out clears ATTUALEDB, even if another archive was current before, so a caller can tell
// success from failure by whether it is set.
void CREADB()
{
    MsgBox(QStringLiteral("FORNISCI IL NOME DEL NUOVO ARCHIVIO"), vbOKOnly, QStringLiteral("AVVISO"), 1);

    FileRequest r;
    r.save = true;
    r.fileName = QStringLiteral("GENERICO.MDB");
    r.initDir = programFolder();
    r.title = QStringLiteral("Scegliere il nome dell'archivio");
    r.filter = QStringLiteral("All (*.*)| *.*");
    r.filterIndex = 1;
    r.defaultExt.clear();
    // An existing file is refused below, so the dialog need not ask to overwrite it.
    r.overwritePrompt = false;
    QString path = domande().file(r);

    if (path.isEmpty()) {
        MsgBox(QStringLiteral("DEVI INSERIRE UN NOME PER IL NUOVO ARCHIVIO!"), vbOKOnly, QStringLiteral("ERRORE"), 3);
        StatoProgramma.ATTUALEDB.clear();
        return;
    }
    if (path.contains(QLatin1Char('\''))) {
        MsgBox(QStringLiteral("NON USARE L'APOSTROFO NEL NOME!"), vbOKOnly, QStringLiteral("AVVISO"), 3);
        StatoProgramma.ATTUALEDB.clear();
        return;
    }
    path = QDir::fromNativeSeparators(path);
    // The ending is compared in upper case, so prova.mdb stays as it is while prova.db becomes
    // prova.db.MDB. The existence check has to follow, since it must see the final name.
    if (UCase(path.right(4)) != QLatin1String(".MDB"))
        path += QStringLiteral(".MDB");
    if (QFileInfo::exists(path)) {
        failCreation(QStringLiteral("IL FILE %1 ESISTE GIA'! SCEGLI UN NOME NUOVO PER L'ARCHIVIO.").arg(path));
        return;
    }

    // The passwords are read before any file is made, so their warnings come first. An empty
    // result does not stop the creation: the archive is still built, and the operator concerned
    // gets no digest.
    const QString pw99 = builtInPassword(QStringLiteral("PASSWORD_OP99"));
    QString pw1;
    if (Setting.NUM_CLIENTE == 0) {
        pw1 = builtInPassword(QStringLiteral("PASSWORD_OP1"));
    } else if (Setting.NUM_CLIENTE == 1) {
        pw1 = builtInPassword(QStringLiteral("PASSWORD_OP1_CLIENTE"));
    } else {
        MsgBox(QStringLiteral("CHIAVE NUM_CLIENTE IN ORBCFG.INI NON VALIDA (0 O 1)!\r\n"
                              "L'OPERATORE 1 NON AVRA' UNA PASSWORD VALIDA."),
               vbOKOnly, QStringLiteral("AVVISO"), 1);
    }

    try {
        buildNewDatabase(path, pw99, pw1);
    } catch (const std::exception& e) {
        // What failed, then why: a bare "Spazio su disco insufficiente."
        // would not tell that no archive was made.
        failCreation(QStringLiteral("IMPOSSIBILE CREARE L'ARCHIVIO %1!").arg(QDir::toNativeSeparators(path)),
                     errorText(e));
        return;
    }

    // Reached only after a complete build. The name is kept both in memory and in the settings,
    // and the saved counter goes to 1 because that is the only counter the new archive contains.
    StatoProgramma.ATTUALEDB = path;
    SCRIVI_INI(QStringLiteral("ATTUALEDB"), path);
    SCRIVI_INI(QStringLiteral("BANCO"), QStringLiteral("1"));
}

void CREA_TABELLE_BANCO(int16_t idBanco)
{
    try {
        // Throwing instead of returning sends a bad number through the same logging as a database
        // failure. In both cases the function returns normally, so the caller is not told and the
        // log holds the only trace.
        if (!schema::validCounter(idBanco))
            throw db::Error(db::ErrBadName, QStringLiteral("Numero banco non valido: %1").arg(idBanco));
        auto d = db::Database::open(StatoProgramma.ATTUALEDB);
        createCounterTables(*d, idBanco);
    } catch (const std::exception& e) {
        SCRIVI_LOG_TX(QStringLiteral("ERRORE"), errorText(e));
    }
}

// Adds the tables and columns an existing database lacks, over a connection of its own that is
// released on return. If the database cannot be opened, this only logs it; APRE_DB() then makes
// its own attempt and reports that one's failure.
void CONTROLLA_DB()
{
    const QString tag = QStringLiteral("CONTROLLA_DB");
    std::unique_ptr<db::Database> d;
    try {
        d = db::Database::open(StatoProgramma.ATTUALEDB);
    } catch (const std::exception& e) {
        SCRIVI_LOG_TX(tag, errorText(e));
        return;
    }
    // Each step on its own: a failure is logged and the upgrade goes on.
    auto step = [&](const std::function<void()>& fn) {
        try {
            fn();
        } catch (const std::exception& e) {
            SCRIVI_LOG_TX(tag, errorText(e));
        }
    };
    // A banco of 0 is passed for the tables that do not belong to one counter. Tables added here
    // take fullColumns(), whereas the building of a new database uses creationColumns().
    auto createIfMissing = [&](const QString& nameOrPrefix, qint64 banco) {
        step([&] {
            const TableDef& t = schema::table(nameOrPrefix);
            const QString name = schema::tableName(t, banco);
            if (!d->hasTable(name))
                d->createTable(name, schema::fullColumns(t));
        });
    };
    // Testing first makes the step repeatable: at the next opening the column is found, and
    // nothing is added or logged.
    auto addIfMissing = [&](const QString& prefix, qint64 banco, const QString& column) {
        step([&] {
            const QString name = schema::counterTable(prefix, banco);
            if (!d->hasColumn(name, column))
                d->addColumn(name, schema::column(schema::table(prefix), column));
        });
    };

    QList<qint64> banchi;
    step([&] {
        // The list is complete before the walk below begins, so the tables are not altered while
        // BANCHI is still being read. A NULL IdBanco reads as 0.
        for (const QVariantList& row : d->select(QStringLiteral("SELECT IdBanco FROM BANCHI")))
            banchi << (row.isEmpty() ? 0 : row.at(0).toLongLong());
    });
    for (qint64 b : banchi) {
        // The number goes into table names, so a bad one is skipped before a name is made from it;
        // the other counters are still upgraded.
        if (!schema::validCounter(b)) {
            SCRIVI_LOG_TX(tag, QStringLiteral("Numero banco non valido: %1").arg(b));
            continue;
        }
        // Added without a test first: where the column exists the refusal is logged.
        for (const char* c : {"Glassatura", "GlassaturaTipo", "FlgVariato", "CampiModificati", "NumeroANI"})
            step([&] {
                // Each column is a step of its own, so one that is refused does not keep the
                // following ones from being added.
                d->addColumn(schema::counterTable("PLU_", b), schema::column(schema::table("PLU_"), c));
            });
        createIfMissing(QStringLiteral("IMPORTAPLU"), 0);
        createIfMissing(QStringLiteral("IMPORTADAQZ"), 0);
        createIfMissing(QStringLiteral("IMGART_"), b);
        createIfMissing(QStringLiteral("IMGBIL"), 0);
        addIfMissing(QStringLiteral("RICETTE_"), b, QStringLiteral("Descrizione"));
        step([&] {
            d->addColumn(schema::counterTable("RICETTE_", b),
                         schema::column(schema::table("RICETTE_"), "CampiModificati"));
        });
        addIfMissing(QStringLiteral("TRACCIABILITA_"), b, QStringLiteral("Descrizione"));
        addIfMissing(QStringLiteral("NUTRIZIONALI_"), b, QStringLiteral("Descrizione"));
        addIfMissing(QStringLiteral("NUTRIZIONALI_"), b, QStringLiteral("LenRigo"));
        // Lets the windows respond between counters during a long upgrade. Code run by these
        // events may find the database only partly upgraded.
        QCoreApplication::processEvents();
    }
    // The shared tables exist even when no counter could be walked.
    createIfMissing(QStringLiteral("IMPORTAPLU"), 0);
    createIfMissing(QStringLiteral("IMPORTADAQZ"), 0);
    createIfMissing(QStringLiteral("IMGBIL"), 0);
    createIfMissing(QStringLiteral("VARIATI"), 0);
    // VENDOP carries no counter number, so addIfMissing(), which builds a counter's table name,
    // does not serve here or for VENDOPTEMP.
    step([&] {
        if (!d->hasColumn("VENDOP", "Scontrini"))
            d->addColumn("VENDOP", schema::column(schema::table("VENDOP"), "Scontrini"));
    });
    step([&] {
        if (!d->hasColumn("VENDOPTEMP", "Scontrini"))
            d->addColumn("VENDOPTEMP", schema::column(schema::table("VENDOPTEMP"), "Scontrini"));
    });
    createIfMissing(QStringLiteral("STAMPE"), 0);
}

void APRE_DB(QString* motivo)
{
    // Cleared first so that after a success the caller does not read the text of an earlier
    // failure.
    if (motivo)
        motivo->clear();
    // Must come before the cursors: VARIATI and IMPORTAPLU are opened below but are not among the
    // tables buildNewDatabase() names, so a newly created archive gets them from this call.
    CONTROLLA_DB();
    try {
        // Opening over an open database replaces its objects.
        resetCursors();
        Archivio.DB.reset();

        Archivio.DB = db::Database::open(StatoProgramma.ATTUALEDB);
        db::Database& d = *Archivio.DB;
        const qint64 b = StatoProgramma.BANCO;
        // The first table that cannot be opened ends the sequence. The cursors opened before it,
        // and Archivio.DB itself, stay open until CHIUDE_DB() or another opening releases them.
        auto open = [&](std::unique_ptr<db::Cursor>& c, const QString& table) {
            c = std::make_unique<db::Cursor>(d, table);
        };
        open(Archivio.BANCHI, QStringLiteral("BANCHI"));
        open(Archivio.PLU, schema::counterTable("PLU_", b));
        open(Archivio.BILANCE, QStringLiteral("BILANCE"));
        open(Archivio.MESSTX, QStringLiteral("MESSTX"));
        open(Archivio.MESSRX, QStringLiteral("MESSRX"));
        open(Archivio.RICETTE, schema::counterTable("RICETTE_", b));
        open(Archivio.NUTRIZIONALI, schema::counterTable("NUTRIZIONALI_", b));
        open(Archivio.TRACCIABILITA, schema::counterTable("TRACCIABILITA_", b));
        open(Archivio.CATEGORIE, schema::counterTable("CATEGORIE_", b));
        open(Archivio.OP, QStringLiteral("OP"));
        open(Archivio.OPERAZIONI, QStringLiteral("OPERAZIONI"));
        open(Archivio.NOMEDB, QStringLiteral("NOMEDB"));
        open(Archivio.VARIATI, QStringLiteral("VARIATI"));
        open(Archivio.IMPORTAPLU, QStringLiteral("IMPORTAPLU"));
    } catch (const std::exception& e) {
        const QString testo = errorText(e);
        SCRIVI_LOG_TX(QStringLiteral("APRE_DB"), testo);
        // The empty name marks the failed opening, also for a caller that passed no motivo, since
        // the exception goes no further.
        StatoProgramma.ATTUALEDB.clear();
        if (motivo)
            *motivo = testo;
    }
}

// Releases the cursors first, then ends a pending transaction, then closes the database they all
// use. A failure in one step is logged and the rest still closes; a second call finds empty
// pointers and does nothing.
void CHIUDE_DB()
{
    // Cursors that are not open are skipped, so a partial opening can always be closed.
    std::unique_ptr<db::Cursor>* order[] = {
        &Archivio.VARIATI, &Archivio.CATEGORIE, &Archivio.BANCHI,        &Archivio.PLU,
        &Archivio.BILANCE, &Archivio.MESSTX,    &Archivio.MESSRX,        &Archivio.RICETTE,
        &Archivio.TRACCIABILITA, &Archivio.NUTRIZIONALI, &Archivio.OP,   &Archivio.OPERAZIONI,
        &Archivio.NOMEDB,  &Archivio.IMPORTAPLU};
    for (auto* c : order) {
        if (!*c)
            continue;
        try {
            // An edit still open is dropped, not saved, so callers must finish their updates
            // before closing.
            if ((*c)->editing())
                (*c)->cancelUpdate();
        } catch (const std::exception& e) {
            SCRIVI_LOG_TX(QStringLiteral("ERRORE"), errorText(e));
        }
        // Placed after the try block so that the cursor is released even when cancelUpdate()
        // failed.
        c->reset();
    }
    if (Archivio.DB) {
        try {
            // Changes not yet committed are undone here, so whoever started the transaction must
            // commit it before closing.
            if (Archivio.DB->inTransaction())
                Archivio.DB->rollback();
        } catch (const std::exception& e) {
            SCRIVI_LOG_TX(QStringLiteral("ERRORE"), errorText(e));
        }
        Archivio.DB.reset();
    }
}

} // namespace qz
