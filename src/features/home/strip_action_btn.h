#pragma once
// The pieces of the home screen's status strip: the action buttons (icon, label and a
// second line), the till chip and the period chip. Each is a button drawn by hand, so
// the whole rounded rectangle takes the tap, the keyboard and the hand cursor.

#include "shared/models/caja_state.h"
#include "shared/widgets/iconos.h"

#include <QAbstractButton>
#include <QColor>
#include <QDateTime>
#include <QString>

#include <optional>

class QTimer;

namespace qx::strip {

// The time since a till opened: "45m" under one hour, else "2h 05m". Whole minutes;
// an opening time ahead of `ahora` (clocks out of step) counts as just opened.
QString tiempoTranscurrido(const QDateTime &desde, const QDateTime &ahora);

// A rounded button with an icon and a bold label side by side and a faint second line
// under them. With a colour the icon and label take it and the border takes it at 60 %;
// without one they take the text colour and the border the text colour at 25 %.
class StripActionBtn : public QAbstractButton {
    Q_OBJECT
public:
    StripActionBtn(Icono icono, const QString &etiqueta, const QString &subetiqueta,
                   std::optional<QColor> color = std::nullopt, QWidget *parent = nullptr);

    void setTextos(const QString &etiqueta, const QString &subetiqueta);
    QString etiqueta() const { return text(); }
    QString subetiqueta() const { return subetiqueta_; }
    // Colours of the look in force.
    QColor colorContenido() const;
    QColor colorBorde() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Icono icono_;
    QString subetiqueta_;
    std::optional<QColor> color_;
};

// Whether the company's till is open, and since when. While it shows an open till a
// timer redraws it every 30 s so the elapsed time moves on ("now" comes from the
// program's clock).
class CajaChip : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kRefrescoMs = 30 * 1000;

    explicit CajaChip(const CajaState &caja, QWidget *parent = nullptr);

    // A till that went from closed to open starts the timer afresh; from open to
    // closed stops it; anything else leaves it as it is.
    void setCaja(const CajaState &caja);
    const CajaState &caja() const { return caja_; }

    // "Abierta" or "Cerrada".
    QString lineaPrincipal() const;
    // The elapsed time beside it; empty unless open with a known opening time.
    QString transcurrido() const;
    // "Caja · desde HH:mm" (local time) or "Caja".
    QString lineaSecundaria() const;
    QColor colorEstado() const;
    QColor colorBorde() const;
    const QTimer *refresco() const { return refresco_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool conHora() const { return caja_.abierta && caja_.abiertaEn && caja_.abiertaEn->isValid(); }

    CajaState caja_;
    QTimer *refresco_;
};

// The date of the company's last closing (workshop mode), or that there is none.
class PeriodoChip : public QAbstractButton {
    Q_OBJECT
public:
    explicit PeriodoChip(std::optional<QDateTime> ultimoCierre, QWidget *parent = nullptr);

    void setUltimoCierre(std::optional<QDateTime> ultimoCierre);
    const std::optional<QDateTime> &ultimoCierre() const { return ultimo_; }

    // "Sin cierres" or "Último cierre: dd/MM/yy".
    QString lineaPrincipal() const;
    // "Toca para ver resumen" or "Periodo · desde dd/MM/yy".
    QString lineaSecundaria() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QDateTime> ultimo_;
};

}  // namespace qx::strip
