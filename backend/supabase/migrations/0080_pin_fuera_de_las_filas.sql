-- The derived forms of the PINs leave the rows the devices read. empleados.pin and
-- config.pin_admin keep only what the screens need: whether there is a PIN and how many
-- digits it has, as "servidor$<digits>". The derived form (see 0077) lives in the schema
-- quexal_privado, which no account of the API (anon, authenticated) may use; the PIN
-- procedures (comprobar_pin_empleado, comprobar_pin_admin) read it as their owner.
--
-- * Writing a PIN works as before: a derived form written into empleados.pin or
--   config.pin_admin (by an administrator, 0070) is moved aside and the column gets its
--   "servidor$<digits>"; null or '' removes it. A plain PIN is still refused (22023), and
--   so is any value that is no derived form.
-- * Writing "servidor$<digits>" back (a device saving the whole row) keeps the PIN as it
--   is stored: it never sets nor changes one.
-- * A stored value found in a column (from before this migration, or written with the
--   triggers off) is moved aside here and, should one appear later, at its next check.
--   Older forms are still upgraded at the next successful entry (0077).
-- * The private rows follow their employee or company: removed and renamed with it. The
--   key is checked at the end of the transaction, as the trigger writes the private row
--   before the row it belongs to is inserted.

CREATE SCHEMA IF NOT EXISTS quexal_privado;
REVOKE ALL ON SCHEMA quexal_privado FROM PUBLIC;
REVOKE ALL ON SCHEMA quexal_privado FROM anon, authenticated;

CREATE TABLE IF NOT EXISTS quexal_privado.pines_empleados (
  empleado_id uuid PRIMARY KEY REFERENCES public.empleados (id) ON DELETE CASCADE ON UPDATE CASCADE
    DEFERRABLE INITIALLY DEFERRED,
  forma text NOT NULL
);
CREATE TABLE IF NOT EXISTS quexal_privado.pines_admin (
  empresa_id uuid PRIMARY KEY REFERENCES public.config (empresa_id) ON DELETE CASCADE ON UPDATE CASCADE
    DEFERRABLE INITIALLY DEFERRED,
  forma text NOT NULL
);
REVOKE ALL ON quexal_privado.pines_empleados, quexal_privado.pines_admin FROM PUBLIC, anon, authenticated;

-- The digits of the PIN behind a stored value (derived, older or plain form); 4 when it
-- tells none.
CREATE OR REPLACE FUNCTION public._qx_cifras_pin(p_forma text)
RETURNS integer
LANGUAGE sql
IMMUTABLE
SET search_path = ''
AS $$
  SELECT coalesce(nullif(CASE
           WHEN p_forma ~ '^[0-9]{1,99}$' THEN length(p_forma)
           WHEN p_forma ~ '^pbkdf2_sha256\$[0-9]{1,8}\$[0-9]{1,2}\$' THEN split_part(p_forma, '$', 3)::integer
           WHEN p_forma ~ '^[0-9]{1,2}\$[0-9a-f]+\$[0-9a-f]{64}$' THEN split_part(p_forma, '$', 1)::integer
         END, 0), 4)
$$;
REVOKE ALL ON FUNCTION public._qx_cifras_pin(text) FROM PUBLIC, anon, authenticated;

-- What the column shows of a stored form.
CREATE OR REPLACE FUNCTION public._qx_pin_visible(p_forma text)
RETURNS text
LANGUAGE sql
IMMUTABLE
SET search_path = ''
AS $$
  SELECT 'servidor$' || public._qx_cifras_pin(p_forma)
$$;
REVOKE ALL ON FUNCTION public._qx_pin_visible(text) FROM PUBLIC, anon, authenticated;

-- The stored form of the PIN of an employee (p_tabla 'empleados', p_clave its id) or of
-- a company's administrator ('config', the company's id); null when there is none.
CREATE OR REPLACE FUNCTION public._qx_pin_privado(p_tabla text, p_clave uuid)
RETURNS text
LANGUAGE sql
STABLE
SET search_path = ''
AS $$
  SELECT CASE p_tabla
    WHEN 'empleados' THEN (SELECT p.forma FROM quexal_privado.pines_empleados p WHERE p.empleado_id = p_clave)
    ELSE (SELECT p.forma FROM quexal_privado.pines_admin p WHERE p.empresa_id = p_clave)
  END
$$;
REVOKE ALL ON FUNCTION public._qx_pin_privado(text, uuid) FROM PUBLIC, anon, authenticated;

-- Keeps p_forma (null: none) as the stored PIN of p_tabla's row p_clave.
CREATE OR REPLACE FUNCTION public._qx_guardar_pin_privado(p_tabla text, p_clave uuid, p_forma text)
RETURNS void
LANGUAGE plpgsql
VOLATILE
SECURITY DEFINER
SET search_path = ''
AS $$
BEGIN
  IF p_tabla = 'empleados' THEN
    IF p_forma IS NULL THEN
      DELETE FROM quexal_privado.pines_empleados WHERE empleado_id = p_clave;
    ELSE
      INSERT INTO quexal_privado.pines_empleados (empleado_id, forma) VALUES (p_clave, p_forma)
        ON CONFLICT (empleado_id) DO UPDATE SET forma = EXCLUDED.forma;
    END IF;
  ELSIF p_forma IS NULL THEN
    DELETE FROM quexal_privado.pines_admin WHERE empresa_id = p_clave;
  ELSE
    INSERT INTO quexal_privado.pines_admin (empresa_id, forma) VALUES (p_clave, p_forma)
      ON CONFLICT (empresa_id) DO UPDATE SET forma = EXCLUDED.forma;
  END IF;
END
$$;
REVOKE ALL ON FUNCTION public._qx_guardar_pin_privado(text, uuid, text) FROM PUBLIC, anon, authenticated;

-- The last BEFORE trigger of empleados and config (by name: it runs after the rights of
-- 0070 are checked and a plain PIN refused): moves a derived form aside, leaves in the
-- column what the screens may see. Runs as its owner, so that no account needs a right
-- on the private schema.
CREATE OR REPLACE FUNCTION public._qx_vaciar_pin()
RETURNS trigger
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = ''
AS $$
DECLARE
  v_columna constant text := TG_ARGV[0];
  v_nuevo text := to_jsonb(NEW) ->> v_columna;
  v_antes text := CASE WHEN TG_OP = 'UPDATE' THEN to_jsonb(OLD) ->> v_columna END;
  v_clave uuid := CASE WHEN TG_TABLE_NAME = 'empleados' THEN (to_jsonb(NEW) ->> 'id')::uuid
                       ELSE NEW.empresa_id END;
  v_guardado text;
BEGIN
  IF TG_OP = 'UPDATE' AND v_nuevo IS NOT DISTINCT FROM v_antes THEN
    RETURN NEW;
  END IF;
  IF v_nuevo ~ '^servidor\$[0-9]{1,2}$' THEN
    -- What a device read: the PIN stays as it is stored, and the column names it.
    v_guardado := public._qx_pin_privado(TG_TABLE_NAME, v_clave);
    v_nuevo := CASE WHEN v_guardado IS NOT NULL THEN public._qx_pin_visible(v_guardado)
                    WHEN TG_OP = 'UPDATE' THEN v_antes END;
  ELSIF coalesce(v_nuevo, '') = '' THEN
    PERFORM public._qx_guardar_pin_privado(TG_TABLE_NAME, v_clave, NULL);
    v_nuevo := NULL;
  ELSIF v_nuevo ~ '^pbkdf2_sha256\$[0-9]{1,8}\$[0-9]{1,2}\$[0-9a-f]{32}\$[0-9a-f]{64}$'
        OR v_nuevo ~ '^[0-9]{1,2}\$[0-9a-f]+\$[0-9a-f]{64}$' THEN
    PERFORM public._qx_guardar_pin_privado(TG_TABLE_NAME, v_clave, v_nuevo);
    v_nuevo := public._qx_pin_visible(v_nuevo);
  ELSE
    RAISE EXCEPTION 'Un PIN se guarda solo en su forma derivada'
      USING ERRCODE = '22023', DETAIL = format('%s.%s', TG_TABLE_NAME, v_columna);
  END IF;
  RETURN jsonb_populate_record(NEW, jsonb_build_object(v_columna, v_nuevo));
END
$$;
REVOKE ALL ON FUNCTION public._qx_vaciar_pin() FROM PUBLIC, anon, authenticated;

DROP TRIGGER IF EXISTS _qx_vaciar_pin ON public.empleados;
CREATE TRIGGER _qx_vaciar_pin BEFORE INSERT OR UPDATE ON public.empleados
  FOR EACH ROW EXECUTE FUNCTION public._qx_vaciar_pin('pin');
DROP TRIGGER IF EXISTS _qx_vaciar_pin ON public.config;
CREATE TRIGGER _qx_vaciar_pin BEFORE INSERT OR UPDATE ON public.config
  FOR EACH ROW EXECUTE FUNCTION public._qx_vaciar_pin('pin_admin');

-- The forms kept in the columns so far, moved aside (plain ones too: they are upgraded at
-- their next entry). The trigger above does it row by row; the private row is written
-- first, so the column's new value only names it.
INSERT INTO quexal_privado.pines_empleados (empleado_id, forma)
  SELECT id, pin FROM public.empleados
   WHERE coalesce(pin, '') <> '' AND pin !~ '^servidor\$[0-9]{1,2}$'
  ON CONFLICT (empleado_id) DO UPDATE SET forma = EXCLUDED.forma;
UPDATE public.empleados SET pin = public._qx_pin_visible(pin)
 WHERE coalesce(pin, '') <> '' AND pin !~ '^servidor\$[0-9]{1,2}$';
INSERT INTO quexal_privado.pines_admin (empresa_id, forma)
  SELECT empresa_id, pin_admin FROM public.config
   WHERE coalesce(pin_admin, '') <> '' AND pin_admin !~ '^servidor\$[0-9]{1,2}$'
  ON CONFLICT (empresa_id) DO UPDATE SET forma = EXCLUDED.forma;
UPDATE public.config SET pin_admin = public._qx_pin_visible(pin_admin)
 WHERE coalesce(pin_admin, '') <> '' AND pin_admin !~ '^servidor\$[0-9]{1,2}$';

-- The checks of 0077, reading the private form. A form still found in the column (the
-- triggers were off when it was written) is taken from there and moved aside.
CREATE OR REPLACE FUNCTION public._qx_comprobar_pin_guardado(p_tabla text, p_clave uuid,
                                                             p_columna text, p_pin text)
RETURNS boolean
LANGUAGE plpgsql
VOLATILE
SET search_path = ''
AS $$
DECLARE
  v_almacenado text := public._qx_pin_privado(p_tabla, p_clave);
  v_guardar text;
BEGIN
  IF v_almacenado IS NULL AND coalesce(p_columna, '') !~ '^servidor\$[0-9]{1,2}$' THEN
    v_almacenado := nullif(p_columna, '');
  END IF;
  v_guardar := public._qx_pin_coincide(v_almacenado, p_pin);
  IF v_guardar IS NULL THEN
    RETURN false;
  END IF;
  IF v_guardar IS DISTINCT FROM public._qx_pin_privado(p_tabla, p_clave) THEN
    PERFORM public._qx_guardar_pin_privado(p_tabla, p_clave, v_guardar);
  END IF;
  IF p_columna IS DISTINCT FROM public._qx_pin_visible(v_guardar) THEN
    IF p_tabla = 'empleados' THEN
      UPDATE public.empleados SET pin = public._qx_pin_visible(v_guardar) WHERE id = p_clave;
    ELSE
      UPDATE public.config SET pin_admin = public._qx_pin_visible(v_guardar) WHERE empresa_id = p_clave;
    END IF;
  END IF;
  RETURN true;
END
$$;
REVOKE ALL ON FUNCTION public._qx_comprobar_pin_guardado(text, uuid, text, text)
  FROM PUBLIC, anon, authenticated;

CREATE OR REPLACE FUNCTION public.comprobar_pin_empleado(p_empleado_id uuid, p_pin text)
RETURNS boolean
LANGUAGE plpgsql
VOLATILE
SECURITY DEFINER
SET search_path = ''
AS $$
DECLARE
  v_empresa uuid := public.mi_empresa_id();
  v_columna text;
BEGIN
  IF v_empresa IS NULL THEN
    RAISE EXCEPTION 'La cuenta no pertenece a ninguna empresa' USING ERRCODE = '42501';
  END IF;
  SELECT e.pin INTO v_columna FROM public.empleados e
   WHERE e.id = p_empleado_id AND e.empresa_id = v_empresa FOR UPDATE;
  IF NOT FOUND THEN
    RETURN false;
  END IF;
  RETURN public._qx_comprobar_pin_guardado('empleados', p_empleado_id, v_columna, p_pin);
END
$$;

CREATE OR REPLACE FUNCTION public.comprobar_pin_admin(p_pin text)
RETURNS boolean
LANGUAGE plpgsql
VOLATILE
SECURITY DEFINER
SET search_path = ''
AS $$
DECLARE
  v_empresa uuid := public.mi_empresa_id();
  v_columna text;
BEGIN
  IF v_empresa IS NULL THEN
    RAISE EXCEPTION 'La cuenta no pertenece a ninguna empresa' USING ERRCODE = '42501';
  END IF;
  SELECT c.pin_admin INTO v_columna FROM public.config c
   WHERE c.empresa_id = v_empresa FOR UPDATE;
  IF NOT FOUND THEN
    RETURN false;
  END IF;
  RETURN public._qx_comprobar_pin_guardado('config', v_empresa, v_columna, p_pin);
END
$$;

REVOKE ALL ON FUNCTION public.comprobar_pin_empleado(uuid, text) FROM PUBLIC, anon;
REVOKE ALL ON FUNCTION public.comprobar_pin_admin(text) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION public.comprobar_pin_empleado(uuid, text) TO authenticated, service_role;
GRANT EXECUTE ON FUNCTION public.comprobar_pin_admin(text) TO authenticated, service_role;
