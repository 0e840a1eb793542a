// The programming answer parser: the rows of one received item (MESSRX)
// into the counter's PLU, recipe and sheet tables and the scale's settings.
//
// The rows are first read into one pending write per record, then each
// record is written in a transaction of its own: a record is stored whole
// or not at all. A value that its column refuses (too long, out of range,
// not a number) is left out on its own and logged, the rest goes in.
#include <QCoreApplication>
#include <QVariant>
#include <array>
#include <cmath>
#include <optional>

#include "cp1252.h"
#include "database.h"
#include "db.h"
#include "log.h"
#include "protocollo.h"
#include "ricezione.h"
#include "state.h"
#include "vb.h"

namespace qz {

namespace {

constexpr int kRigheRicetta = 36;
constexpr int kCelleRiga = 26;
constexpr int kColonneRicetta = 20;
constexpr int kLarghezzaColonna = 50;

enum class Destinazione { Plu, Ricetta, Lotto, Nutrizionale, Bilancia };

// One handler's write: columns set together in one update.
struct Scrittura {
    QStringList colonne;
    QVariantList valori;
};

// Everything the item's rows write into one record.
struct Pendente {
    Destinazione dest = Destinazione::Plu;
    qint64 chiave = 0;
    QByteArray chiaveTesto;  // six digits, for the default descriptions
    QList<Scrittura> scritture;
    // Recipes: the lines by their place on the scale (0-35).
    std::optional<int> tipoFnt;
    std::array<std::optional<QByteArray>, kRigheRicetta> attributi;
    std::array<std::optional<QByteArray>, kRigheRicetta> caratteri;
    bool haAttributi = false;
    bool haCaratteri = false;
};

// Every byte below 32 or above 126 becomes a blank.
QString regolaTesto(const QByteArray& a)
{
    QString s(a.size(), u' ');
    for (qsizetype i = 0; i < a.size(); ++i) {
        const auto c = static_cast<unsigned char>(a.at(i));
        if (c >= 32 && c <= 126)
            s[i] = QChar(c);
    }
    return s;
}

// Not a number, or a negative one, counts as 0; else the number at the
// start, "." as decimal point.
double regolaNumerica(const QByteArray& a)
{
    const QString t = QString::fromLatin1(a);
    if (!IsNumeric(t))
        return 0;
    const double v = Val(t);
    return v < 0 ? 0 : v;
}

// The value of the characters at 1-based position `da`, `quanti` of them;
// past the end 0.
double valoreCaratteri(const QByteArray& a, int da, int quanti = 1)
{
    if (da > a.size())
        return 0;
    return Val(QString::fromLatin1(a.mid(da - 1, quanti)));
}

QString adattaA(const QString& s, int n, QChar riempi = u' ')
{
    return s.size() >= n ? s.left(n) : s + QString(n - s.size(), riempi);
}

Scrittura una(const QString& colonna, const QVariant& valore) { return {{colonna}, {valore}}; }

// The handler of one MESS_PLU field, or nothing for a sub without one.
std::optional<Scrittura> campoPlu(uint8_t sub, const QByteArray& r)
{
    auto numerico = [&](const char* colonna) { return una(QLatin1String(colonna), regolaNumerica(r)); };
    switch (sub) {
    case 1:
        // Read back from the scale: nothing of it is waiting to be sent.
        return Scrittura{{QStringLiteral("Prezzo"), QStringLiteral("CampiModificati")},
                         {regolaNumerica(r) / 100.0, QString(30, u'0')}};
    case 2: return numerico("ModoVEN");
    case 4: return una(QStringLiteral("Descrizione1"), Trim(regolaTesto(r)));
    case 5: return numerico("GGScad");
    case 6: return numerico("ModoScad");
    case 7: return numerico("CodMer");
    case 8: return una(QStringLiteral("FormatoBCR"), adattaA(regolaTesto(r), 12));
    case 9: return numerico("IdTracciabilita");
    case 16: return numerico("NumTasto");
    case 17: return numerico("IdRicetta");
    case 18: return numerico("IDEtichetta");
    case 20: return numerico("FlgPrezzo");
    case 23: return una(QStringLiteral("Descrizione2"), Trim(regolaTesto(r)));
    case 24: return una(QStringLiteral("TestoGenerico"), Trim(regolaTesto(r).left(50)));
    case 32: return una(QStringLiteral("TipoBCR"), Val(regolaTesto(r)));
    case 21: return numerico("Sconto");
    case 22: return numerico("Reparto");
    case 25: return numerico("IdNutrizionali");
    case 34: return una(QStringLiteral("TipoLotto"), int(static_cast<unsigned char>(r.at(0))));
    case 19: return una(QStringLiteral("Lotto"), Trim(regolaTesto(r).left(50)));
    case 28: return numerico("Glassatura");
    case 29: return numerico("GlassaturaTipo");
    default: return std::nullopt;
    }
}

// The handlers of the scale settings rows.
QList<Scrittura> campiBilancia(uint8_t tipo, uint8_t sub, int indice, const QByteArray& r)
{
    QList<Scrittura> out;
    auto valore = [&](int pos, int quanti = 1) { return QVariant(valoreCaratteri(r, pos, quanti)); };
    if (tipo == MESS_INTESTAZIONE && sub == 3) {
        out << una(QStringLiteral("NumLineeInt"), valore(1)) << una(QStringLiteral("NumLineeCima"), valore(3))
            << una(QStringLiteral("NumeroBmpLogo"), valore(4, 2));
    } else if (tipo == MESS_INTESTAZIONE && sub == 2) {
        const QString nn = QString::number(21 + indice).rightJustified(2, u'0');
        out << Scrittura{{QStringLiteral("TestiFissi") + nn, QStringLiteral("Allinea") + nn,
                          QStringLiteral("FlgBold") + nn, QStringLiteral("Dimensioni") + nn},
                         {Trim(regolaTesto(r.mid(3, 26))), valore(1), valore(2), valore(3)}};
    } else if (tipo == MESS_INTESTAZIONE && sub == 4) {
        if (indice >= 0 && indice <= 4) {
            const QString nn = QString::number(indice + 1).rightJustified(2, u'0');
            out << una(QStringLiteral("CorpoBold") + nn, valore(1))
                << una(QStringLiteral("CorpoDimensioni") + nn, valore(2));
        }
    } else if (tipo == MESS_OPZIONI && sub == 1) {
        out << una(QStringLiteral("Barcode"), adattaA(fromCp1252(r), 12));
    } else if (tipo == MESS_OPZIONI && sub == 3) {
        Scrittura s;
        for (int i = 1; i <= 16; ++i) {
            s.colonne << QStringLiteral("FlagBil") + QString::number(i).rightJustified(2, u'0');
            s.valori << valore(i);
        }
        out << s;
    }
    return out;
}

// The twenty cell columns of one kind from the 36 lines by place: a line
// not received is 26 empty cells, the filler runs on past the last line.
QList<Scrittura> colonneRicetta(const QString& prefisso,
                                const std::array<std::optional<QByteArray>, kRigheRicetta>& righe, QChar vuota,
                                QChar riempiCorta, int larghezzaUltima)
{
    QString celle;
    celle.reserve(kRigheRicetta * kCelleRiga + 1000);
    for (const auto& riga : righe) {
        if (riga)
            celle += adattaA(fromCp1252(riga->left(kCelleRiga)), kCelleRiga, riempiCorta);
        else
            celle += QString(kCelleRiga, vuota);
    }
    celle += QString(1000, vuota);
    QList<Scrittura> out;
    for (int c = 0; c < kColonneRicetta; ++c) {
        const int larghezza = c == kColonneRicetta - 1 ? larghezzaUltima : kLarghezzaColonna;
        out << una(prefisso + QString::number(c + 1), celle.mid(c * kLarghezzaColonna, larghezza));
    }
    return out;
}

Pendente& pendente(QList<Pendente>& lista, Destinazione d, qint64 chiave, const QByteArray& testo)
{
    for (Pendente& p : lista)
        if (p.dest == d && p.chiave == chiave)
            return p;
    Pendente p;
    p.dest = d;
    p.chiave = chiave;
    p.chiaveTesto = testo;
    lista << p;
    return lista.last();
}

// Reads one row into the pending writes; a row without a handler adds nothing.
void leggiRiga(QList<Pendente>& lista, const QByteArray& testo, const QByteArray& r)
{
    const QByteArray t = testo.size() >= 9 ? testo : testo + QByteArray(9 - testo.size(), ' ');
    const auto tipo = static_cast<uint8_t>(t.at(0));
    const auto sub = static_cast<uint8_t>(t.at(1));
    const QByteArray chiaveTesto = t.mid(2, 6);
    const double numero = Val(QString::fromLatin1(chiaveTesto));
    // A key no message of ours carries ("9E+99"): the queue is damaged. The
    // scale's settings rows carry no key.
    if (!(std::fabs(numero) < 9.2e18) && tipo != MESS_INTESTAZIONE && tipo != MESS_OPZIONI)
        throw db::Error(db::ErrRange, QStringLiteral("Il valore del campo 'Testo' e' fuori dall'intervallo consentito."));
    const auto chiave = std::fabs(numero) < 9.2e18 ? static_cast<qint64>(numero) : 0;

    switch (tipo) {
    case MESS_PLU:
        if (auto s = campoPlu(sub, r))
            pendente(lista, Destinazione::Plu, chiave, chiaveTesto).scritture << *s;
        return;
    case MESS_LOTTI:
    case MESS_NUTRIZIONALI: {
        if (sub < 48 || sub > 57)
            return;
        const bool nutrizionale = tipo == MESS_NUTRIZIONALI;
        Scrittura s = una(QStringLiteral("D") + QString::number(sub - 47), fromCp1252(r));
        if (nutrizionale) {
            s.colonne << QStringLiteral("LenRigo");
            s.valori << (r.size() > 10 ? 40 : 10);
        }
        pendente(lista, nutrizionale ? Destinazione::Nutrizionale : Destinazione::Lotto, chiave, chiaveTesto)
                .scritture
            << s;
        return;
    }
    case MESS_RICETTE_TESTO:
        if (sub == 'd') {
            Pendente& p = pendente(lista, Destinazione::Ricetta, chiave, chiaveTesto);
            const int codice = static_cast<unsigned char>(r.at(0));
            if (codice >= 1 && codice <= 3)
                p.tipoFnt = codice - 1;
            else if (!p.tipoFnt)
                p.tipoFnt = -1;  // the recipe is made, its font stays
        } else if (sub >= 48 && sub <= 83) {
            Pendente& p = pendente(lista, Destinazione::Ricetta, chiave, chiaveTesto);
            p.caratteri[sub - 48] = r;
            p.haCaratteri = true;
        }
        return;
    case MESS_RICETTE_ATTRIBUTI:
        if (sub >= 48 && sub <= 83) {
            Pendente& p = pendente(lista, Destinazione::Ricetta, chiave, chiaveTesto);
            p.attributi[sub - 48] = r;
            p.haAttributi = true;
        }
        return;
    case MESS_INTESTAZIONE:
    case MESS_OPZIONI: {
        const int indice = static_cast<int>(Val(QString(QChar(static_cast<unsigned char>(t.at(4))))));
        const QList<Scrittura> s = campiBilancia(tipo, sub, indice, r);
        if (!s.isEmpty())
            pendente(lista, Destinazione::Bilancia, StatoProgramma.ATTUALEBIL, {}).scritture << s;
        return;
    }
    default:
        return;
    }
}

db::Cursor& cursore(const std::unique_ptr<db::Cursor>& c, const char* nome)
{
    if (!c)
        throw db::Error(db::ErrGeneric, QStringLiteral("Archivio non aperto (%1)").arg(QLatin1String(nome)));
    return *c;
}

bool nonEntra(const db::Error& e)
{
    return e.numero() == db::ErrTooLong || e.numero() == db::ErrRange || e.numero() == db::ErrType;
}

void scrivi(db::Cursor& c, const Scrittura& s)
{
    c.edit();
    for (qsizetype i = 0; i < s.colonne.size(); ++i)
        c.set(s.colonne.at(i), s.valori.at(i));
    c.update();
}

// Writes the record's values into the current row: all in one update, or,
// when a value does not fit, one handler at a time, leaving out (and
// logging) each one that does not.
void applica(db::Cursor& c, const Pendente& p, const QList<Scrittura>& scritture)
{
    if (scritture.isEmpty())
        return;
    Scrittura tutte;
    for (const Scrittura& s : scritture) {
        tutte.colonne << s.colonne;
        tutte.valori << s.valori;
    }
    try {
        scrivi(c, tutte);
        return;
    } catch (const db::Error& e) {
        c.cancelUpdate();
        if (!nonEntra(e))
            throw;
    }
    for (const Scrittura& s : scritture) {
        try {
            scrivi(c, s);
        } catch (const db::Error& e) {
            c.cancelUpdate();
            if (!nonEntra(e))
                throw;
            SCRIVI_LOG_TX(QStringLiteral("ERRORE"), QStringLiteral("%1 (%2 %3: %4)")
                                                       .arg(e.testo(), c.table())
                                                       .arg(p.chiave)
                                                       .arg(s.colonne.join(u',')));
        }
    }
}

void scriviPlu(const Pendente& p)
{
    db::Cursor& c = cursore(Archivio.PLU, "PLU");
    if (!c.seek(p.chiave)) {
        c.addNew();
        c.set(QStringLiteral("Cod"), p.chiave);
        for (const char* t : {"Descrizione1", "Descrizione2", "FormatoBCR", "TestoGenerico", "Lotto"})
            c.set(QLatin1String(t), QStringLiteral(" "));
        c.set(QStringLiteral("FlgPrezzo"), 1);
        for (const char* n : {"Prezzo", "ModoVEN", "Tara", "GGScad", "ModoScad", "CodMer", "IdTracciabilita",
                              "NumTasto", "IdRicetta", "IDEtichetta", "TipoBCR", "Sconto", "Reparto",
                              "IdNutrizionali", "TipoLotto"})
            c.set(QLatin1String(n), 0);
        c.set(QStringLiteral("CampiModificati"), QString(30, u'0'));
        c.update();
    }
    applica(c, p, p.scritture);
}

void scriviScheda(const Pendente& p)
{
    const bool nutrizionale = p.dest == Destinazione::Nutrizionale;
    db::Cursor& c = nutrizionale ? cursore(Archivio.NUTRIZIONALI, "NUTRIZIONALI")
                                 : cursore(Archivio.TRACCIABILITA, "TRACCIABILITA");
    if (!c.seek(p.chiave)) {
        c.addNew();
        c.set(QStringLiteral("Id"), p.chiave);
        c.set(QStringLiteral("Descrizione"), (nutrizionale ? QStringLiteral("Nutriz. n. ") : QStringLiteral("Lotto n. "))
                                                 + QString::fromLatin1(p.chiaveTesto));
        for (int k = 1; k <= 10; ++k)
            c.set(QStringLiteral("D") + QString::number(k), QStringLiteral(" "));
        if (nutrizionale)
            c.set(QStringLiteral("LenRigo"), 10);
        c.update();
    }
    applica(c, p, p.scritture);
}

void scriviRicetta(const Pendente& p)
{
    db::Cursor& c = cursore(Archivio.RICETTE, "RICETTE");
    if (!c.seek(p.chiave)) {
        c.addNew();
        c.set(QStringLiteral("IdRicetta"), p.chiave);
        c.set(QStringLiteral("Descrizione"), QStringLiteral("Ricetta n. ") + QString::fromLatin1(p.chiaveTesto));
        c.set(QStringLiteral("TipoFNT"), 0);
        c.set(QStringLiteral("FlgDurva"), 0);
        for (int k = 1; k <= kColonneRicetta; ++k) {
            c.set(QStringLiteral("RigoP") + QString::number(k), QString(kCelleRiga, QChar(4)));
            c.set(QStringLiteral("RigoV") + QString::number(k), QString(kCelleRiga, QChar(3)));
        }
        c.update();
    }
    QList<Scrittura> s;
    if (p.tipoFnt && *p.tipoFnt >= 0)
        s << una(QStringLiteral("TipoFNT"), *p.tipoFnt);
    // A short attribute line is filled with "0" cells, a short text line
    // with blanks; the attribute filler ends in one cell, the text one in ten.
    if (p.haAttributi)
        s << colonneRicetta(QStringLiteral("RigoP"), p.attributi, u'0', u'0', 1);
    if (p.haCaratteri)
        s << colonneRicetta(QStringLiteral("RigoV"), p.caratteri, QChar(3), u' ', 10);
    applica(c, p, s);
}

void scriviBilancia(const Pendente& p)
{
    db::Cursor& c = cursore(Archivio.BILANCE, "BILANCE");
    // A scale is never made here: without the current scale nothing is written.
    if (!c.seek(p.chiave))
        return;
    applica(c, p, p.scritture);
}

} // namespace

void ELABORA_RISPOSTE(const std::function<void()>& eventi)
{
    if (!Archivio.DB || !Archivio.MESSRX)
        return;
    const QList<QVariantList> righe =
        Archivio.DB->select(QStringLiteral("SELECT Testo, Risposta FROM MESSRX ORDER BY Idmess"));
    if (righe.isEmpty())
        return;

    QList<Pendente> lista;
    for (const QVariantList& riga : righe) {
        const QByteArray risposta = queueBytes(riga.value(1).toString());
        // Empty answers and error answers carry nothing; a text answer that
        // happens to start with an error code is passed over too.
        if (!risposta.isEmpty() && !ESITO_ERRORE(risposta))
            leggiRiga(lista, queueBytes(riga.value(0).toString()), risposta);
        if (eventi)
            eventi();
    }

    for (const Pendente& p : lista) {
        db::Transaction t(*Archivio.DB);
        switch (p.dest) {
        case Destinazione::Plu: scriviPlu(p); break;
        case Destinazione::Lotto:
        case Destinazione::Nutrizionale: scriviScheda(p); break;
        case Destinazione::Ricetta: scriviRicetta(p); break;
        case Destinazione::Bilancia: scriviBilancia(p); break;
        }
        t.commit();
        if (eventi)
            eventi();
    }
}

} // namespace qz
