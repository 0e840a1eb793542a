// The operators editor as an administrator meets it on an X display: the
// last operator with the administrator right cannot lose it, neither by
// unticking "Amministratore" nor by "Elimina".
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>

#include "db.h"
#include "helper_xwin.h"
#include "menuprincipale.h"
#include "state.h"

using qz::Finestra;

namespace {

// Drives the editor with real clicks and keys, then reads OP directly, so a refusal counts only
// when both the message and the stored row agree.
class Amministratore : public xwin::ConPrincipale<> {};


int master(int id)
{
    return qz::Archivio.DB->scalar("SELECT FlgMaster FROM OP WHERE IdOp = ?", {id}).toInt();
}

TEST_F(Amministratore, TheLastAdministratorCannotBeUntickedNorDeleted)
{
    // Operator 1 must be the sole holder of the right, or neither refusal would be due; the tick
    // asserted after loading confirms it holds it.
    qz::Archivio.DB->execute("UPDATE OP SET FlgMaster = 0 WHERE IdOp <> 1");
    QWidget* w = xwin::apriDaMenu(principale, "MnOP0", Finestra::F_OPERATORI);
    ASSERT_NE(w, nullptr);
    auto* codice = w->findChild<QLineEdit*>(QStringLiteral("TXT0"));
    ASSERT_NE(codice, nullptr);
    // An empty list from passo means that loading code 1 showed no message.
    const auto carica = [&] {
        EXPECT_TRUE(xwin::passo([&] {
                        xwin::scrivi(codice, "1");
                        xwin::tasto(codice, Qt::Key_Return);
                    }).isEmpty());
    };

    carica();
    QAbstractButton* spunta = xwin::pulsante(w, "Amministratore");
    ASSERT_NE(spunta, nullptr);
    ASSERT_TRUE(spunta->isChecked());
    xwin::clic(spunta);
    EXPECT_FALSE(spunta->isChecked());
    // passo answers the message with Enter and returns its text; a second message would make the
    // lists differ.
    EXPECT_EQ(xwin::passo([&] { xwin::clic(xwin::pulsante(w, "Salva")); }),
              QStringList{"Ultimo amministratore: il diritto non può essere tolto!"});
    EXPECT_EQ(master(1), 1);
    // The refusal leaves the form as edited: box unticked, stored flag still 1.
    EXPECT_FALSE(spunta->isChecked());

    // The form still holds the refused untick, so operator 1 is loaded afresh before deletion is
    // tried.
    xwin::clic(xwin::pulsante(w, "Annulla"));
    carica();
    EXPECT_EQ(xwin::passo([&] { xwin::clic(xwin::pulsante(w, "Elimina")); }),
              QStringList{"Ultimo amministratore: non può essere cancellato!"});
    EXPECT_EQ(qz::Archivio.DB->scalar("SELECT COUNT(*) FROM OP WHERE IdOp = 1").toInt(), 1);
    EXPECT_EQ(master(1), 1);
    // Overwrites the zeros set at the start, giving every operator the right whatever it had
    // before.
    qz::Archivio.DB->execute("UPDATE OP SET FlgMaster = 1");
}

} // namespace
