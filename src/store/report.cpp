/*
 * Lays out a list of text lines as a paged PDF in memory, then writes it to disk in one go.
 * STAMPA_REPORT reads the lines from the database and passes them to scriviReportPdf, which drives
 * one Documento: construct it, start a page, print lines on it, save. Library failures do not
 * surface where they occur; a callback stores the first one in the Documento, whose methods turn
 * it into a db::Error. After a successful print the path goes to the opener, when one is
 * installed.
 */
#include "report.h"

#include <QCoreApplication>
#include <QVariant>

#include <hpdf.h>

#include "ask.h"
#include "cp1252.h"
#include "db.h"
#include "paths.h"
#include "scrittura.h"
#include "state.h"

namespace qz {

namespace {

ApriReport apriReport;

// Page layout, in centimetres from the left and the bottom edge.
constexpr double X_TESTO = 1.0;
constexpr double Y_TITOLO = 28.0;
constexpr double Y_INTESTAZIONE = 27.3;
constexpr double Y_RIGA_SUPERIORE = 27.1;
constexpr double Y_PRIMA_RIGA = 26.3;
constexpr double PASSO_RIGA = 0.6;
constexpr double Y_RIGA_INFERIORE = 2.5;
constexpr double X_PAGINA = 18.0; // right end of the page number
constexpr double Y_PAGINA = 1.7;
constexpr float CORPO_TITOLO = 15;
constexpr float CORPO_TESTO = 9;
constexpr float CORPO_PAGINA = 11;
// A4 as the report has always been written.
constexpr float A4_LARGHEZZA = 595.2f;
constexpr float A4_ALTEZZA = 842.0f;

// PDF units are 72 to the inch of 2.54 cm: 1.0 cm gives about 28.35 points.
float punti(double cm) { return static_cast<float>(cm * 72.0 / 2.54); }

// The library calls this from inside its own C code, so it records the failure and returns instead
// of throwing. The first error wins; later ones are ignored.
void erroreHpdf(HPDF_STATUS errorNo, HPDF_STATUS detailNo, void* userData)
{
    auto* primo = static_cast<QString*>(userData);
    // The end of the memory stream is where reading it stops, not a failure.
    if (!primo->isEmpty() || errorNo == HPDF_STREAM_EOF)
        return;
    // The report is built in memory: running out of it is the one failure a
    // user can act on; any other is the library's own, its code kept.
    if (errorNo == HPDF_FAILD_TO_ALLOC_MEM)
        *primo = QStringLiteral("Memoria insufficiente per creare il PDF");
    else
        *primo = QStringLiteral("Errore nella creazione del PDF (codice %1, %2)")
                     .arg(errorNo, 4, 16, QChar('0'))
                     .arg(detailNo);
}

// Windows-1252 bytes for the page; a control character would end the text
// early (byte 0) or print nothing, so it becomes a blank.
QByteArray byteTesto(const QString& testo)
{
    QByteArray b = toCp1252(testo);
    for (char& c : b)
        if (static_cast<unsigned char>(c) < 32)
            c = ' ';
    return b;
}

class Documento {
public:
    Documento(const QString& titolo, int32_t orientamento)
        : orientamento_(orientamento)
    {
        // Done in the body and not in the initializer list: the library gets the address of
        // errore_, which is declared after pdf_ and must be constructed before the handler can
        // write to it.
        pdf_ = HPDF_New(&erroreHpdf, &errore_);
        if (!pdf_)
            throw db::Error(db::ErrGeneric, QStringLiteral("Impossibile creare il documento PDF"));
        // The report file has always been PDF 1.3; the library starts at 1.2.
        if (pdf_->pdf_version < HPDF_VER_13)
            pdf_->pdf_version = HPDF_VER_13;
        HPDF_SetCompressionMode(pdf_, HPDF_COMP_NONE);
        const QByteArray t = byteTesto(titolo);
        HPDF_SetInfoAttr(pdf_, HPDF_INFO_TITLE, t.constData());
        font_ = HPDF_GetFont(pdf_, "Courier-Bold", "WinAnsiEncoding");
        controlla();
    }
    ~Documento() { HPDF_Free(pdf_); }
    // A copy would free pdf_ a second time, and the handler would still write to the errore_ of
    // the first object.
    Documento(const Documento&) = delete;
    Documento& operator=(const Documento&) = delete;

    void iniziaPagina(const QByteArray& titolo, const QByteArray& intestazione)
    {
        pagina_ = HPDF_AddPage(pdf_);
        controlla();
        ++pagine_;
        HPDF_Page_SetWidth(pagina_, A4_LARGHEZZA);
        HPDF_Page_SetHeight(pagina_, A4_ALTEZZA);
        // Only the display is turned: width, height and text coordinates stay those of the upright
        // page.
        if (orientamento_ == 1)
            HPDF_Page_SetRotate(pagina_, 90);
        const QByteArray regola(REPORT_LARGHEZZA, '_');
        testo(X_TESTO, Y_TITOLO, CORPO_TITOLO, titolo);
        testo(X_TESTO, Y_INTESTAZIONE, CORPO_TESTO, intestazione);
        testo(X_TESTO, Y_RIGA_SUPERIORE, CORPO_TESTO, regola);
        testo(X_TESTO, Y_RIGA_INFERIORE, CORPO_TESTO, regola);
        const QByteArray numero = "Pag. " + QByteArray::number(pagine_);
        // The width is measured with the page's current font and size, so these must be set before
        // HPDF_Page_TextWidth is called.
        HPDF_Page_SetFontAndSize(pagina_, font_, CORPO_PAGINA);
        const float larghezza = HPDF_Page_TextWidth(pagina_, numero.constData());
        // Right-aligned by subtracting the width: "Pag. 1" is 6 * 0.6 * 11 = 39.6 points wide, so
        // it starts at 510.2 - 39.6 = 470.6 and ends at 18 cm.
        scrivi(punti(X_PAGINA) - larghezza, punti(Y_PAGINA), CORPO_PAGINA, numero);
        controlla();
    }

    void riga(double y, const QByteArray& testo99)
    {
        HPDF_Page_SetHorizontalScalling(pagina_, 100);
        testo(X_TESTO, y, CORPO_TESTO, testo99);
        controlla();
    }

    // The library ignores the failure of its own file close: the document is
    // built in memory and written whole.
    void salva(const QString& percorso)
    {
        QByteArray dati;
        if (HPDF_SaveToStream(pdf_) == HPDF_OK) {
            const HPDF_UINT32 dimensione = HPDF_GetStreamSize(pdf_);
            dati.resize(static_cast<qsizetype>(dimensione));
            // Goes in as the room in the buffer and comes back as the bytes really read; a count
            // below the stream's size means a truncated document.
            HPDF_UINT32 letti = dimensione;
            HPDF_ResetStream(pdf_);
            const HPDF_STATUS esito = HPDF_ReadFromStream(pdf_, reinterpret_cast<HPDF_BYTE*>(dati.data()), &letti);
            if (errore_.isEmpty() && ((esito != HPDF_OK && esito != HPDF_STREAM_EOF) || letti != dimensione))
                errore_ = QStringLiteral("PDF incompleto");
        } else if (errore_.isEmpty()) {
            errore_ = QStringLiteral("PDF non creato");
        }
        QString motivo = errore_;
        // The target is touched only when no error has been recorded, so a failed build leaves an
        // older report in place.
        if (motivo.isEmpty())
            scriviFileIntero(percorso, dati, &motivo);
        if (!motivo.isEmpty())
            throw db::Error(db::ErrGeneric,
                            QStringLiteral("Impossibile scrivere il file %1: %2").arg(percorso, motivo));
    }

private:
    void testo(double xCm, double yCm, float corpo, const QByteArray& t)
    {
        HPDF_Page_SetFontAndSize(pagina_, font_, corpo);
        scrivi(punti(xCm), punti(yCm), corpo, t);
    }
    void scrivi(float x, float y, float, const QByteArray& t)
    {
        HPDF_Page_BeginText(pagina_);
        HPDF_Page_TextOut(pagina_, x, y, t.constData());
        HPDF_Page_EndText(pagina_);
    }
    void controlla()
    {
        // Drawing calls are not checked one by one; the handler has kept the first failure, and it
        // becomes an exception here, once the library has returned.
        if (!errore_.isEmpty())
            throw db::Error(db::ErrGeneric, errore_);
    }

    HPDF_Doc pdf_ = nullptr;
    HPDF_Font font_ = nullptr;
    HPDF_Page pagina_ = nullptr;
    QString errore_;
    int pagine_ = 0;
    int32_t orientamento_ = 0;
};

} // namespace

// Passing an empty function removes the opener, and reports are then only written.
void setApriReport(ApriReport apri) { apriReport = std::move(apri); }

QString reportPath() { return inProgramFolder(QStringLiteral("QZREP.pdf")); }

bool scriviReportPdf(const QString& titolo, const QString& intestazione, int32_t orientamento,
                     const QStringList& righe, const QString& percorso)
{
    Documento doc(titolo, orientamento);
    const QByteArray bTitolo = byteTesto(titolo);
    const QByteArray bIntestazione = byteTesto(intestazione);

    int contatore = 1;
    double altezza = Y_PRIMA_RIGA;
    bool paginaAperta = false;
    bool stampato = false;

    auto stampaRiga = [&](const QString& testo) {
        stampato = true;
        // A page is opened when a line needs it, not when the previous one fills up, so no blank
        // page can follow. With the dashes and four footer lines, 35 lines fill one page exactly;
        // 36 push the last footer line onto page 2.
        if (!paginaAperta) {
            doc.iniziaPagina(bTitolo, bIntestazione);
            paginaAperta = true;
        }
        QByteArray b = byteTesto(testo);
        // Padding first and cutting after gives exactly 99 bytes in both cases: 10 characters gain
        // 89 blanks, 120 lose the last 21.
        b.append(QByteArray(REPORT_LARGHEZZA, ' '));
        b.truncate(REPORT_LARGHEZZA);
        doc.riga(altezza, b);
        altezza -= PASSO_RIGA;
        if (++contatore > REPORT_RIGHE_PAGINA) {
            paginaAperta = false;
            altezza = Y_PRIMA_RIGA;
            contatore = 1;
        }
    };

    if (!righe.isEmpty()) {
        for (const QString& r : righe) {
            stampaRiga(r);
            // Pending events are handled between lines, so the program keeps responding during a
            // long print.
            if (QCoreApplication::instance())
                QCoreApplication::processEvents();
        }
        stampaRiga(QString(REPORT_LARGHEZZA, QChar('-')));
        for (int i = 0; i < 4; ++i)
            stampaRiga(PiedeStampa.Rigo[static_cast<size_t>(i)]);
    }
    // Reached with an empty list too: the document then has no page, and false tells the caller
    // that nothing was printed.
    doc.salva(percorso);
    return stampato;
}

bool STAMPA_REPORT(const QString& titolo, const QString& intestazione, int32_t orientamento)
{
    if (!Archivio.DB)
        throw db::Error(db::ErrGeneric, QStringLiteral("Database non aperto"));
    QStringList righe;
    // The whole list is read before the PDF is begun, so events handled while printing cannot
    // change the lines.
    const auto rows = Archivio.DB->select(QStringLiteral("SELECT \"Rigo\" FROM \"STAMPE\" ORDER BY \"Id\""));
    righe.reserve(rows.size());
    // A NULL Rigo becomes an empty string and still takes one line on the page.
    for (const QVariantList& r : rows)
        righe.append(r.value(0).toString());

    const QString percorso = reportPath();
    const bool stampato = scriviReportPdf(titolo, intestazione, orientamento, righe, percorso);
    if (!stampato) {
        // Nothing opens on an empty list: say so, or the print looks lost.
        MsgBox(QStringLiteral("NESSUNA RIGA DA STAMPARE!"), vbOKOnly, QStringLiteral("AVVISO"), 1);
        return false;
    }
    if (apriReport)
        apriReport(percorso);
    return stampato;
}

} // namespace qz
