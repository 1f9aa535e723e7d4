#pragma once
// The drawn pieces of the till dialog: its line icons, the initial in a tinted circle,
// labels, tinted boxes, buttons and summary rows.

#include "core/platform/fuentes.h"
#include "core/util/texto.h"
#include "shared/widgets/avatar_empleado.h"
#include "shared/widgets/boton.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/indicador_circular.h"
#include "shared/widgets/qx_theme.h"

#include <QColor>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <string>

namespace qx {

class EtiquetaTema;

namespace caja {

inline const QColor verde(0xFF1A916E);
inline const QColor ambar(0xFFB07D04);

// A circle tinted with the accent at 15 % holding the initial of `nombre`
// (AvatarEmpleado::inicial) in the accent.
class Inicial : public QWidget {
public:
    Inicial(const QString &nombre, QColor color, int radio, QWidget *parent = nullptr)
        : QWidget(parent), letra_(AvatarEmpleado::inicial(nombre)), color_(std::move(color)),
          radio_(radio) {
        setFixedSize(radio * 2, radio * 2);
        setObjectName(QStringLiteral("inicial"));
        setAccessibleName(letra_);
    }
    QString letra() const { return letra_; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(conOpacidad(color_, 0.15));
        p.drawEllipse(rect());
        p.setPen(color_);
        p.setFont(fuenteTitulo(radio_ * 0.85, 700));
        p.drawText(rect(), Qt::AlignCenter, letra_);
    }

private:
    QString letra_;
    QColor color_;
    int radio_;
};

EtiquetaTema *tenue(const QString &texto, qreal px);
// A box tinted with `tinte` at 10 %, rounded (object name "recuadro").
QFrame *recuadro(const QColor &tinte);
// The icon and the title (object name "titulo") of a step.
QHBoxLayout *titulo(Icono icono, const QColor &color, const QString &texto, QWidget *dueno);
QPushButton *boton(const QString &texto, const QString &nombre, const QString &variante = {});

// A filled button that shows a small white progress indicator in place of its text
// while busy.
class OcupableBtn : public QPushButton {
public:
    OcupableBtn(const QString &texto, const QString &nombre, const QColor &relleno)
        : QPushButton(texto), texto_(texto) {
        setObjectName(nombre);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(40);
        rellenarBoton(this, relleno);
        indicador_ = new IndicadorCircular(16, this);
        indicador_->setColor(Qt::white);
        indicador_->hide();
    }
    void setOcupado(bool ocupado) {
        setEnabled(!ocupado);
        setText(ocupado ? QString() : texto_);
        indicador_->setVisible(ocupado);
        colocar();
    }

protected:
    void resizeEvent(QResizeEvent *e) override {
        QPushButton::resizeEvent(e);
        colocar();
    }

private:
    void colocar() {
        indicador_->move((width() - indicador_->width()) / 2,
                         (height() - indicador_->height()) / 2);
    }
    QString texto_;
    IndicadorCircular *indicador_;
};

// A label at the left in faint 13-point text and a value at the right, semi-bold.
QWidget *filaResumen(const QString &texto, const QString &valor, const QString &nombre);
// "45 min", "2h 5min".
QString formatDuration(qint64 ms);

}  // namespace caja

}  // namespace qx
