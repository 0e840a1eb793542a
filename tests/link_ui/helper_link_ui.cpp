/*
 * Puts the link window tests on known ground: either just the shared records, or a whole started
 * program.
 */
#include "helper_link_ui.h"

#include "database.h"
#include "db.h"
#include "ini.h"
#include "startup.h"
#include "state.h"

namespace linkuitest {

void statoIniziale()
{
    qz::IMPOSTA_COLORI();
    qz::Connessione = qz::ConnessioneT{};
    qz::BilanciaCorrente = qz::BilanciaCorrenteT{};
    qz::DatiBanco = qz::DatiBancoT{};
    qz::StatoProgramma.BANCO = 1;
    qz::StatoProgramma.ATTUALEBIL = 1;
    qz::SCRIVI_INI(QStringLiteral("ATTUALEBIL"), QStringLiteral("1"));
}

::testing::AssertionResult ProgrammaAvviato::avvia()
{
    // The settings and the queued file answer must be there before the program starts, because the
    // start uses them.
    pf.write("ORBCFG.INI", "PASSWORD_OP99=Tecnico1\r\nPASSWORD_OP1=Admin1\r\n");
    dom.answerFile(pf.file("ARCHIVIO.MDB"));
    if (!qz::AVVIO_PROGRAMMA())
        return ::testing::AssertionFailure() << "the program did not start";
    if (!qz::VERIFICA_OPERATORE("admin1", false))
        return ::testing::AssertionFailure() << "the administrator was refused";
    // Comes last because it needs the archive that the start opened.
    qz::Archivio.DB->execute("INSERT INTO BILANCE (ID, NBanco, Modello, Porta, IP) VALUES (3, 1, 3, 2003, '127.0.0.2')");
    return ::testing::AssertionSuccess();
}

} // namespace linkuitest
