// What the scale editor reads of BILANCE beside the record, on a real
// database: the lines of its list and the address a transmission goes to.
#include "test_fbil_comune.h"

#include "fbil_dati.h"

using namespace fbiltest;

namespace {

class Dati : public FbilProva {};

TEST_F(Dati, TheListHasOneLinePerScaleByNumberInFixedColumns)
{
    qz::Archivio.DB->execute(QStringLiteral("DELETE FROM BILANCE"));
    aggiungiBilancia(12, 3, "192.168.100.112", 10012, 9);   // a model with no name
    aggiungiBilancia(4, 2, "10.0.0.4", 1004, 3);
    aggiungiBilancia(7, 1, "10.0.0.7", 1007, 1);
    const QList<qz::RigaListaBilance> righe = qz::RIGHE_LISTA_BILANCE();
    ASSERT_EQ(righe.size(), 3);
    EXPECT_EQ(righe[0].id, 4);
    EXPECT_EQ(righe[0].testo, "    4 TALMO K2    10.0.0.4:1004         B.2");
    EXPECT_EQ(righe[1].id, 7);
    EXPECT_EQ(righe[1].testo, "    7 VESTRA      10.0.0.7:1007         B.1");
    EXPECT_EQ(righe[2].id, 12);
    EXPECT_EQ(righe[2].testo, "   12 NESSUNO     192.168.100.112:10012 B.3");
}

TEST_F(Dati, TheAddressOfAScaleOnlyWhenItsRowHasBoth)
{
    aggiungiBilancia(4, 1, "10.0.0.4", 1004);
    aggiungiBilancia(5, 1, "10.0.0.5", 1005);
    aggiungiBilancia(6, 1, "10.0.0.6", 1006);
    qz::Archivio.DB->execute(QStringLiteral("UPDATE BILANCE SET IP = NULL WHERE ID = ?"), {5});
    qz::Archivio.DB->execute(QStringLiteral("UPDATE BILANCE SET Porta = NULL WHERE ID = ?"), {6});
    QString ip = "prima", porta = "prima";
    ASSERT_TRUE(qz::INDIRIZZO_BILANCIA(4, ip, porta));
    EXPECT_EQ(ip, "10.0.0.4");
    EXPECT_EQ(porta, "1004");
    for (int16_t id : {int16_t(5), int16_t(6), int16_t(99)}) {
        ip = porta = "prima";
        EXPECT_FALSE(qz::INDIRIZZO_BILANCIA(id, ip, porta)) << id;
        EXPECT_EQ(ip, "prima") << id;
    }
}

} // namespace
