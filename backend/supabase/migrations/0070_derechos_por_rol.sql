-- What only a company's administrator may change, refused by the database to every
-- other account of the company (encargado, camarero, fichaje), whatever the statement:
-- insert, update, delete, or a delete followed by an insert in one request.
--
-- * empleados: the rows of the company's employees (their roles, PINs, ids, names,
--   whether they are active). Another account may only clock in (fichado,
--   fichado_desde); clocking out goes through registrar_salida_fichaje.
-- * config: the company's settings, its administrator PIN included.
-- * verifactu_sif_config: VeriFactu's activation, its environment and the system's data.
--   Another account's device may only note the moment of its last submission
--   (ultimo_envio), as every device submits the records.
-- * series and contadores: the numbering. Numbers are still handed out to every account
--   by the numbering procedures, which run as their owner.
-- * the certificate (guardar_verifactu_certs).
--
-- PINs (empleados.pin, config.pin_admin) are never stored in the clear: a value made
-- only of digits is refused (22023) from any account; the program writes the derived
-- form.
--
-- The rule is a trigger that runs as the caller: a statement of an API account
-- (authenticated) is checked, while the procedures (which run as their owner) and
-- service_role, which registers companies, are not. The account's role is read by
-- _qx_es_administrador, which runs as its owner so that row security does not hide it.

CREATE OR REPLACE FUNCTION public._qx_es_administrador(p_empresa_id uuid)
RETURNS boolean
LANGUAGE sql
STABLE
SECURITY DEFINER
SET search_path = ''
AS $$
  SELECT EXISTS (SELECT 1 FROM public.empleados e
                  WHERE e.id = auth.uid() AND e.empresa_id = p_empresa_id AND e.rol = 'admin')
$$;

REVOKE ALL ON FUNCTION public._qx_es_administrador(uuid) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION public._qx_es_administrador(uuid) TO authenticated, service_role;

-- The trigger's arguments name the columns that any account of the company may change
-- on an update; every other change needs an administrator of the row's company (of the
-- company before and after, when the row moves).
CREATE OR REPLACE FUNCTION public._qx_solo_administrador()
RETURNS trigger
LANGUAGE plpgsql
SET search_path = ''
AS $$
DECLARE
  v_libres text[] := coalesce(TG_ARGV::text[], '{}');
BEGIN
  IF current_user NOT IN ('authenticated', 'anon') THEN
    RETURN CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END;
  END IF;
  -- A row for another company than the account's is row security's to refuse.
  IF TG_OP = 'INSERT' AND public.mi_empresa_id() IS NOT NULL
     AND NEW.empresa_id IS DISTINCT FROM public.mi_empresa_id() THEN
    RETURN NEW;
  END IF;
  IF TG_OP = 'UPDATE' AND (to_jsonb(NEW) - v_libres) = (to_jsonb(OLD) - v_libres) THEN
    RETURN NEW;
  END IF;
  IF (TG_OP = 'DELETE' OR public._qx_es_administrador(NEW.empresa_id))
     AND (TG_OP = 'INSERT' OR public._qx_es_administrador(OLD.empresa_id)) THEN
    RETURN CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END;
  END IF;
  RAISE EXCEPTION 'Solo un administrador de la empresa puede cambiar %', TG_TABLE_NAME
    USING ERRCODE = '42501', DETAIL = format('%s en %s', TG_OP, TG_TABLE_NAME);
END
$$;

REVOKE ALL ON FUNCTION public._qx_solo_administrador() FROM PUBLIC, anon, authenticated;

DO $$
DECLARE
  r record;
BEGIN
  FOR r IN
    SELECT * FROM (VALUES
      ('empleados', ARRAY['fichado', 'fichado_desde']),
      ('config', ARRAY[]::text[]),
      ('verifactu_sif_config', ARRAY['ultimo_envio']),
      ('series', ARRAY[]::text[]),
      ('contadores', ARRAY[]::text[])
    ) AS x (tabla, libres)
  LOOP
    EXECUTE format('DROP TRIGGER IF EXISTS _qx_solo_administrador ON public.%I', r.tabla);
    EXECUTE format('CREATE TRIGGER _qx_solo_administrador BEFORE INSERT OR UPDATE OR DELETE'
                   ' ON public.%I FOR EACH ROW EXECUTE FUNCTION public._qx_solo_administrador(%s)',
                   r.tabla, (SELECT string_agg(quote_literal(a), ', ') FROM unnest(r.libres) a));
  END LOOP;
END
$$;

-- The certificate and its key: only an administrator of the company stores them.
CREATE OR REPLACE FUNCTION public.guardar_verifactu_certs(
  p_empresa_id uuid DEFAULT NULL, p_cert_pem text DEFAULT NULL, p_key_pem text DEFAULT NULL)
RETURNS void
LANGUAGE plpgsql
VOLATILE
SECURITY DEFINER
SET search_path = ''
AS $$
BEGIN
  PERFORM public._qx_empresa_permitida(p_empresa_id);
  IF NOT public._qx_es_administrador(p_empresa_id)
     AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles r
                      WHERE r.rolname = coalesce(nullif(current_setting('role'), 'none'), session_user)
                        AND (r.rolbypassrls OR r.rolsuper)) THEN
    RAISE EXCEPTION 'Solo un administrador de la empresa guarda el certificado'
      USING ERRCODE = '42501';
  END IF;
  IF coalesce(p_cert_pem, '') = '' OR coalesce(p_key_pem, '') = '' THEN
    RAISE EXCEPTION 'Faltan el certificado o su clave privada' USING ERRCODE = '23502';
  END IF;
  INSERT INTO public.verifactu_certificados AS c (empresa_id, cert_pem, key_pem_cifrada, updated_at)
  VALUES (p_empresa_id, p_cert_pem, qx_privado.cifrar_clave(p_empresa_id, p_key_pem), now())
  ON CONFLICT (empresa_id) DO UPDATE
    SET cert_pem = EXCLUDED.cert_pem, key_pem_cifrada = EXCLUDED.key_pem_cifrada,
        updated_at = EXCLUDED.updated_at;
END
$$;

REVOKE ALL ON FUNCTION public.guardar_verifactu_certs(uuid, text, text) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION public.guardar_verifactu_certs(uuid, text, text) TO authenticated, service_role;

CREATE OR REPLACE FUNCTION public._qx_pin_protegido()
RETURNS trigger
LANGUAGE plpgsql
SET search_path = ''
AS $$
DECLARE
  v_columna constant text := TG_ARGV[0];
  v_pin text := to_jsonb(NEW) ->> v_columna;
BEGIN
  IF TG_OP = 'UPDATE' AND v_pin IS NOT DISTINCT FROM (to_jsonb(OLD) ->> v_columna) THEN
    RETURN NEW;
  END IF;
  IF v_pin ~ '^[0-9]+$' THEN
    RAISE EXCEPTION 'Un PIN no se guarda en claro'
      USING ERRCODE = '22023', DETAIL = format('%s.%s', TG_TABLE_NAME, v_columna);
  END IF;
  RETURN NEW;
END
$$;

REVOKE ALL ON FUNCTION public._qx_pin_protegido() FROM PUBLIC, anon, authenticated;

DROP TRIGGER IF EXISTS _qx_pin_protegido ON public.empleados;
CREATE TRIGGER _qx_pin_protegido BEFORE INSERT OR UPDATE ON public.empleados
  FOR EACH ROW EXECUTE FUNCTION public._qx_pin_protegido('pin');
DROP TRIGGER IF EXISTS _qx_pin_protegido ON public.config;
CREATE TRIGGER _qx_pin_protegido BEFORE INSERT OR UPDATE ON public.config
  FOR EACH ROW EXECUTE FUNCTION public._qx_pin_protegido('pin_admin');
