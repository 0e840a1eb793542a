#pragma once
// The message box with the caller's own answers ("Tutti", "Solo Variati",
// "Annulla"...). Each showing builds the window afresh, shows it modally and
// returns the 1-based number of the pressed button, 0 when it was closed.
#include <QDialog>
#include <QIcon>
#include <QList>
#include <QLocale>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <type_traits>

class QLabel;
class QPushButton;

namespace qz {

namespace detail {
// A caption as the caller gave it, turned into text.
template <typename T>
QString comeTesto(const T& v)
{
    if constexpr (std::is_same_v<T, bool>) {
        return v ? QStringLiteral("True") : QStringLiteral("False");
    } else if constexpr (std::is_integral_v<T>) {
        return QString::number(v);
    } else if constexpr (std::is_floating_point_v<T>) {
        QString s = QString::number(double(v), 'g', 15);
        s.replace(QLatin1Char('.'), QLocale().decimalPoint());
        return s;
    } else {
        return QString(v);
    }
}
} // namespace detail

class frmMsgBox : public QDialog {
    Q_OBJECT
public:
    // Standard sets: 0 (and any other value) Ok; 1 Ok|Cancel;
    // 2 Abort|Retry|Ignore; 3 Yes|No|Cancel; 4 Yes|No; 5 Retry|Cancel.
    static int Msg(const QString& Promt, int Buttons = 0, const QString& Title = QString(),
                   int MsgIcon = 0, int DefaultBtn = 1, bool ShowDontAsk = false);
    // One button per caption, in the order given (at least one).
    // MsgIcon: 0 none, 1 warning, 2 information, 3 error, 4 question; any
    // other value draws nothing but places the message as if it did.
    static int MsgCstm(const QString& Promt, const QString& Title, int MsgIcon, int DefaultBtn,
                       bool ShowDontAsk, const QStringList& btnText);
    template <typename... T>
    static int MsgCstm(const QString& Promt, const QString& Title, int MsgIcon, int DefaultBtn,
                       bool ShowDontAsk, const T&... btnText)
    {
        return MsgCstm(Promt, Title, MsgIcon, DefaultBtn, ShowDontAsk,
                       QStringList{detail::comeTesto(btnText)...});
    }

    // The button pressed in the last showing (0: closed without a button).
    static int32_t g_lBtnClicked();
    static void setG_lBtnClicked(int32_t v);
    // Kept for callers; nothing reads it.
    static bool g_bDontAsk();
    static void setG_bDontAsk(bool v);

    static QStringList didascalie(int Buttons);

    // Button layout, all in twips. limiteRiga: the right edge a row may
    // reach, from the screen width S and the design width W.
    static int limiteRiga(int S, int W);
    struct Disposizione {
        QList<QRect> pulsanti; // client coordinates, in caption order
        int larghezza = 0;     // outer window width
        int altezza = 0;       // client height
    };
    // larghezze: each button's width; top: top of the first row; minima:
    // the narrowest the window may be (at least W).
    static Disposizione disponi(const QList<int>& larghezze, int top, int S, int W, int minima);

    // Design sizes (twips).
    static constexpr int LarghezzaProgetto = 7905;
    static constexpr int AltezzaProgetto = 1725;
    static constexpr int Bordo = 60;          // both side borders together
    static constexpr int AltezzaPulsante = 525;
    static constexpr int MargineRiga = 345;
    static constexpr int Spazio = 120;

    // A window ready to show; prepara() lays it out for one showing.
    frmMsgBox();
    void prepara(const QString& Promt, const QString& Title, int MsgIcon, int DefaultBtn,
                 const QStringList& captions, int larghezzaSchermo = -1);

    QLabel* lblMsg() const { return lblMsg_; }
    const QList<QPushButton*>& btnAction() const { return btnAction_; }
    int pulsantePredefinito() const { return predefinito_; } // 1-based
    int icona() const { return icona_; }                    // the MsgIcon drawn, 0 none
    int suono() const { return suono_; }                    // beep type played, 0 none

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    static int mostra(const QString& Promt, const QString& Title, int MsgIcon, int DefaultBtn,
                      const QStringList& captions);

    QLabel* lblMsg_ = nullptr;
    QList<QPushButton*> btnAction_;
    QIcon iconaDisegno_;
    int icona_ = 0;
    int suono_ = 0;
    int predefinito_ = 1;
};

} // namespace qz
