/*
 * Loads the current counter and scale from the database cursors into a struct of label texts and
 * into shared globals, and can make the first scale of a given counter the current one. Both paths
 * that change the scale set StatoProgramma.ATTUALEBIL and write the same number to the settings.
 * Switching fills no labels; they come from a later CARICA_INFO call.
 */
#include "info_bilancia.h"

#include "attesa.h"
#include "database.h"
#include "db.h"
#include "ini.h"
#include "state.h"

namespace qz {

QString testoNumeroBilancia(int id)
{
    // Id 7 gives " N.  7 "; 1234 keeps only its last three digits, 234.
    return QStringLiteral(" N.") + (QStringLiteral("   ") + QString::number(id)).right(3) + QLatin1Char(' ');
}

QString nomeModello(int modello)
{
    switch (modello) {
    case 1:
    case 2:
        return QStringLiteral(" VESTRA ");
    case 3:
        return QStringLiteral(" TALMO K2 ");
    case 4:
        return QStringLiteral(" BRENDO MAX ");
    default:
        return {};
    }
}

InfoBilancia CARICA_INFO(int16_t IDBanco)
{
    InfoBilancia info;
    try {
        db::Cursor* banchi = Archivio.BANCHI.get();
        db::Cursor* bilance = Archivio.BILANCE.get();
        if (!banchi || !bilance)
            return info;

        info.descrizioneBanco = banchi->seek(IDBanco) ? banchi->text(QStringLiteral("Descrizione"))
                                                       : QStringLiteral(" ");

        bool trovata = bilance->seek(StatoProgramma.ATTUALEBIL);
        if (!trovata) {
            StatoProgramma.ATTUALEBIL = 1;
            SCRIVI_INI(QStringLiteral("ATTUALEBIL"), QStringLiteral("1"));
            trovata = bilance->seek(1);
        }
        // Set only after both lookups: an exception before this point leaves letta false, while a
        // missing scale 1 returns letta true with trovata false.
        info.letta = true;
        if (!trovata)
            return info;

        const int16_t modello = static_cast<int16_t>(bilance->number(QStringLiteral("Modello")));
        const QString porta = bilance->isNull(QStringLiteral("Porta"))
                                  ? QString()
                                  : QString::number(bilance->number(QStringLiteral("Porta")));
        const QString ip = bilance->text(QStringLiteral("IP"));
        // The fields are read into locals first, so a read that throws leaves BilanciaCorrente and
        // Connessione with their earlier values.
        BilanciaCorrente.ID = StatoProgramma.ATTUALEBIL;
        BilanciaCorrente.Modello = modello;
        Connessione.Porta = porta;
        Connessione.IP = ip;
        info.trovata = true;
        info.numero = testoNumeroBilancia(StatoProgramma.ATTUALEBIL);
        info.modello = nomeModello(modello);
        info.indirizzo = QLatin1Char(' ') + Connessione.IP + QLatin1Char(' ');
    } catch (const db::Error&) {
        // SET_INFO stops where it failed, silently; what it set stays.
    }
    return info;
}

void SELEZIONA_PRIMA_BILANCIA(int16_t banco, const std::function<void()>& attesa)
{
    db::Cursor* bilance = Archivio.BILANCE.get();
    if (!bilance || bilance->recordCount() == 0)
        return;
    bilance->moveFirst();
    while (!bilance->eof()) {
        if (bilance->number(QStringLiteral("NBanco")) == banco) {
            const int16_t id = static_cast<int16_t>(bilance->number(QStringLiteral("ID")));
            StatoProgramma.BANCO = banco;
            StatoProgramma.ATTUALEBIL = id;
            SCRIVI_INI(QStringLiteral("ATTUALEBIL"), QString::number(id));
            CHIUDE_DB();
            APRE_DB();
            attendi(300);
            return;
        }
        if (attesa)
            attesa();
        // attesa may run code that replaces the cursor: the old pointer is then only compared,
        // never used, and the search ends with no scale chosen.
        if (Archivio.BILANCE.get() != bilance)
            return;
        bilance->moveNext();
    }
}

} // namespace qz
