#pragma once
// "/productos/editor-rapido": the sale price, VAT rate and active flag of many products
// edited at once, grouped by family, kept on the screen as changes until "Guardar"
// writes them (only those three columns of each changed product).

#include "sesion/contexto_app.h"
#include "shared/repositories/flujo_empresa.h"

#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace qx {

class EditorRapidoScreen : public QWidget {
    Q_OBJECT
public:
    explicit EditorRapidoScreen(ContextoApp &app, QWidget *parent = nullptr);
    ~EditorRapidoScreen() override;

    // The price field of a product (none when it is not registered).
    QLineEdit *campoPrecio(const std::string &id) const;
    void elegirIva(const std::string &id, double iva);
    void cambiarActivo(const std::string &id, bool activo);
    void elegirFamilia(std::optional<std::string> id);
    const std::vector<std::string> &cambiados() const { return cambiados_; }
    QPushButton *botonGuardar() const { return guardar_; }
    // Writes every changed product; stops at the first failure, keeping the set.
    QCoro::Task<void> guardar();
    // The same; true when nothing is left unsaved.
    QCoro::Task<bool> guardarCambios();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Fila {
        QLineEdit *precio = nullptr;
        double iva = 21;
        bool activo = true;
        Producto copia;
    };
    struct Cambio {
        std::string id;
        double precio = 0;
        double iva = 21;
        bool activo = true;
    };
    // The changed products' values, each price checked; none when one does not read.
    std::optional<std::vector<Cambio>> leerCambios();
    void registrar(const std::vector<Producto> &productos);
    void marcar(const std::string &id);
    void pintarChips();
    void pintarTabla();
    void pintarCambios();
    QWidget *fila(const Producto &p, bool par);
    QWidget *cabeceraGrupo(const Familia *f, int n);

    ContextoApp &app_;
    QLabel *subtitulo_ = nullptr;
    QHBoxLayout *chips_ = nullptr;
    QVBoxLayout *tabla_ = nullptr;
    QPushButton *guardar_ = nullptr;
    std::optional<std::string> familia_;
    std::map<std::string, Fila> filas_;
    std::vector<std::string> cambiados_;
    bool guardando_ = false;
    std::set<std::string> retocados_;  // edited again while a save runs
    std::unique_ptr<FlujoEmpresa<std::vector<Producto>>> productos_;
    std::unique_ptr<FlujoEmpresa<std::vector<Familia>>> familias_;
    QPropertyNotifier subProductos_, subFamilias_;
};

}  // namespace qx
