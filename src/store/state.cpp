/*
 * Holds the single instances of the shared records, fills the colour table and builds the counter
 * suffix for table names. The colours are all 0, which is black, until IMPOSTA_COLORI() has run.
 */
#include "state.h"

namespace qz {

StatoProgrammaT StatoProgramma;
SettingT Setting;
OperatoreT Operatore;
ColoriT Colori;
ProgressoT Progresso;
PiedeStampaT PiedeStampa;
ConnessioneT Connessione;
DatiBancoT DatiBanco;
BilanciaCorrenteT BilanciaCorrente;
DatiPluT DatiPlu;
SchedaT Scheda;
RicettaT Ricetta;
FiltroTotaliT FiltroTotali;
ArchivioT Archivio;

namespace {
// Red sits in the lowest byte: rgb(210, 180, 140) is 210 + 46080 + 9175040 = 9221330.
constexpr int32_t rgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }
} // namespace

void IMPOSTA_COLORI()
{
    Colori.Colore01 = rgb(210, 180, 140);
    Colori.Colore02 = rgb(255, 239, 213);
    Colori.Colore03 = rgb(255, 218, 185);
    Colori.Colore04 = rgb(245, 245, 245);
    Colori.Colore05 = rgb(173, 255, 47);
    Colori.Colore06 = rgb(245, 222, 179);
    Colori.Colore07 = rgb(211, 211, 211);
    Colori.Colore08 = rgb(170, 155, 160);
    Colori.Colore09 = rgb(170, 175, 170);
    Colori.Colore10 = rgb(72, 61, 139);
    Colori.Colore11 = rgb(4, 4, 26);
    Colori.Colore12 = rgb(44, 35, 43);
    Colori.Colore13 = rgb(152, 251, 152);
    Colori.Colore14 = rgb(175, 238, 238);
    Colori.Colore15 = rgb(219, 112, 147);
}

// 7 gives "007" and -5 gives "-005". The value is widened before its sign is changed, because the
// smallest int has no positive counterpart in 32 bits.
QString suffissoBanco(int banco)
{
    // Negative numbers keep their sign in front of the padded digits.
    const QString digits = QString::number(banco < 0 ? -static_cast<qint64>(banco) : banco)
                               .rightJustified(3, u'0');
    return banco < 0 ? QStringLiteral("-") + digits : digits;
}

} // namespace qz
