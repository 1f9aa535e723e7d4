#pragma once
// The product editor: one catalogue item created or edited (name, code, prices with and
// without VAT kept in step, description, family, VAT, unit, the per-line switches, stock,
// modifiers and a photo). It builds the product and hands it to the opener's save action;
// only the photo upload and a new family are written by the editor itself. Opened on a
// product of a list, its arrows step through that list.

#include "sesion/contexto_app.h"
#include "shared/repositories/flujo_empresa.h"
#include "shared/widgets/dialog_redondeado.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace qx {

class GuardaCambios;

class Interruptor;
class ValorAnimado;

class DialogProducto : public DialogRedondeado {
    Q_OBJECT
public:
    // The built product, and whether the stock field was changed (an untouched stock is
    // not written over the stored one).
    using Guardar = std::function<QCoro::Task<void>(Producto, bool stockTocado)>;

    DialogProducto(QWidget *parent, ContextoApp &app, std::optional<Producto> producto,
                   Guardar guardar, std::vector<Producto> lista = {}, int indice = 0);
    ~DialogProducto() override;

    QLineEdit *nombre() const { return nombre_; }
    QLineEdit *codigo() const { return codigo_; }
    QLineEdit *precioSinIva() const { return sinIva_; }
    QLineEdit *precioConIva() const { return conIva_; }
    QLineEdit *stockActual() const { return stockActual_; }
    QLineEdit *stockMinimo() const { return stockMinimo_; }
    QComboBox *familia() const { return familia_; }
    QComboBox *iva() const { return iva_; }
    QComboBox *unidad() const { return unidad_; }
    QPushButton *botonGuardar() const { return guardar_; }
    QLabel *errorPrecio() const { return errorPrecio_; }
    int indice() const { return indice_; }
    const std::vector<Producto> &lista() const { return lista_; }

    void setControlStock(bool activo);
    // A picked photo waiting for the save (the tests give it without the file dialog).
    void setFotoPendiente(QString nombre, QByteArray bytes);
    void quitarFoto();
    void anadirOpcion(const QString &nombre, const QString &precio, bool porDefecto);
    // Whether the form can be saved: a name, a readable price and a family (or none).
    bool valido() const;
    bool hayCambios() const;
    QCoro::Task<bool> guardarActual();
    QCoro::Task<void> navegarA(int i);

private:
    void construir();
    QWidget *construirCabecera();
    QWidget *construirPrecios();
    QWidget *construirFamilia();
    QWidget *construirStock();
    QWidget *construirOpciones();
    void cargar(const std::optional<Producto> &p);
    void pintarFamilias();
    void pintarOpciones();
    void pintarFoto();
    void refrescar();
    void alCambiarConIva();
    void alCambiarSinIva();
    void recalcularConNuevoIva();
    QCoro::Task<void> elegirFoto();
    QCoro::Task<void> crearFamilia();
    QCoro::Task<std::optional<Producto>> construirProducto();
    struct Foto;
    struct Instantanea;
    Instantanea instantanea() const;

    ContextoApp &app_;
    Guardar accion_;
    std::vector<Producto> lista_;
    int indice_ = 0;
    bool esNuevo_;
    std::optional<std::string> id_;
    std::optional<std::string> fotoGuardada_;
    std::unique_ptr<Foto> fotoPendiente_;
    std::optional<std::string> familiaId_;
    std::vector<OpcionProducto> opciones_;
    std::unique_ptr<Instantanea> original_;
    bool guardando_ = false;
    GuardaCambios *guarda_ = nullptr;
    bool enlazando_ = false;
    bool subiendo_ = false;

    QLabel *titulo_;
    QToolButton *anterior_;
    QToolButton *siguiente_;
    ValorAnimado *brilloAnterior_ = nullptr;
    ValorAnimado *brilloSiguiente_ = nullptr;
    QPushButton *foto_;
    QToolButton *quitarFoto_;
    QLabel *progreso_;
    QLineEdit *nombre_;
    QLineEdit *codigo_;
    QLineEdit *sinIva_;
    QLineEdit *conIva_;
    QLabel *errorPrecio_;
    QLineEdit *descripcion_;
    QComboBox *familia_;
    QLineEdit *sinFamilias_;
    QComboBox *iva_;
    QComboBox *unidad_;
    Interruptor *precioEditable_;
    Interruptor *descripcionEditable_;
    Interruptor *controlStock_;
    QWidget *cajaStock_;
    QLineEdit *stockActual_;
    QLineEdit *stockMinimo_;
    QVBoxLayout *opcionesLista_;
    QLineEdit *opcionNombre_;
    QLineEdit *opcionPrecio_;
    QCheckBox *opcionPorDefecto_;
    QPushButton *guardar_ = nullptr;
    std::unique_ptr<FlujoEmpresa<std::vector<Familia>>> familias_;
    QPropertyNotifier subFamilias_;
};

}  // namespace qx
