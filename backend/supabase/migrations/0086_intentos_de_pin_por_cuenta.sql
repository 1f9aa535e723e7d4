-- The wrong PINs of 0082 are counted per account as well: per company, key ('admin' or
-- the employee's id) and the account (auth.uid()) that typed them. An account that
-- guesses locks itself out of that PIN and nobody else: the administrator's own account
-- and every other account (another till, another colleague) still check it. The rules
-- are 0082's: four wrong PINs cost nothing, the fifth locks for 30 s and every further
-- one for twice as long as the one before, up to 15 minutes (from the tenth); a right PIN
-- after the lock clears that account's count; a PIN of another number of digits is no
-- guess. The times are the server's (now()).
--
-- The count is written in the transaction that answers. Through the API it always
-- commits (PostgREST ends every call with a commit: db-tx-end's default, which Supabase
-- keeps), but a session that ran the check by hand and rolled it back would have its
-- answer and no count. Writing the count apart (dblink back into the database) would
-- need a login role's password kept in the database, as the migrations' owner is no
-- superuser on Supabase. The checks therefore answer only the API: the session must have
-- been opened by its connection role (authenticator, whose password only the service
-- holds); any other session, the owner's acting as an account included, gets 42501.

CREATE TABLE IF NOT EXISTS quexal_privado.intentos_pin_cuentas (
  empresa_id uuid NOT NULL REFERENCES public.empresas (id) ON DELETE CASCADE ON UPDATE CASCADE,
  -- 'admin' for the administrator PIN, or the employee's id
  clave text NOT NULL,
  -- the account that typed the PINs
  cuenta uuid NOT NULL REFERENCES auth.users (id) ON DELETE CASCADE,
  fallos integer NOT NULL DEFAULT 0,
  bloqueado_hasta timestamptz,
  PRIMARY KEY (empresa_id, clave, cuenta)
);
REVOKE ALL ON quexal_privado.intentos_pin_cuentas FROM PUBLIC, anon, authenticated;

-- 0082's count for every account at once, and the steps that kept it.
DROP FUNCTION IF EXISTS public._qx_pin_anotar(uuid, text, boolean);
DROP FUNCTION IF EXISTS public._qx_pin_sin_bloqueo(uuid, text);
DROP TABLE IF EXISTS quexal_privado.intentos_pin;

-- Refuses (QXPIN) while p_clave of p_empresa is locked for p_cuenta.
CREATE OR REPLACE FUNCTION public._qx_pin_sin_bloqueo(p_empresa uuid, p_clave text, p_cuenta uuid)
RETURNS void
LANGUAGE plpgsql
STABLE
SET search_path = ''
AS $$
DECLARE
  v_hasta timestamptz;
  v_segundos integer;
BEGIN
  SELECT i.bloqueado_hasta INTO v_hasta FROM quexal_privado.intentos_pin_cuentas i
   WHERE i.empresa_id = p_empresa AND i.clave = p_clave AND i.cuenta = p_cuenta;
  IF v_hasta IS NULL OR v_hasta <= now() THEN
    RETURN;
  END IF;
  v_segundos := greatest(1, ceil(extract(epoch FROM v_hasta - now()))::integer);
  RAISE EXCEPTION USING ERRCODE = 'QXPIN', MESSAGE = public._qx_texto_espera_pin(v_segundos),
    HINT = v_segundos::text;
END
$$;
REVOKE ALL ON FUNCTION public._qx_pin_sin_bloqueo(uuid, text, uuid) FROM PUBLIC, anon, authenticated;

-- Counts one answer for p_clave of p_empresa typed by p_cuenta: a right PIN clears the
-- count, a wrong one adds to it and, from the fifth, locks the key for that account.
CREATE OR REPLACE FUNCTION public._qx_pin_anotar(p_empresa uuid, p_clave text, p_cuenta uuid,
                                                 p_correcto boolean)
RETURNS void
LANGUAGE plpgsql
VOLATILE
SET search_path = ''
AS $$
DECLARE
  qx_libres constant integer := 4;
  qx_espera_inicial constant integer := 30;
  qx_espera_maxima constant integer := 900;
BEGIN
  IF p_correcto THEN
    DELETE FROM quexal_privado.intentos_pin_cuentas
     WHERE empresa_id = p_empresa AND clave = p_clave AND cuenta = p_cuenta;
    RETURN;
  END IF;
  INSERT INTO quexal_privado.intentos_pin_cuentas AS i (empresa_id, clave, cuenta, fallos)
    VALUES (p_empresa, p_clave, p_cuenta, 1)
  ON CONFLICT (empresa_id, clave, cuenta) DO UPDATE SET fallos = i.fallos + 1;
  UPDATE quexal_privado.intentos_pin_cuentas i
     SET bloqueado_hasta = now() + make_interval(secs =>
           least(qx_espera_maxima, qx_espera_inicial * power(2, least(i.fallos - qx_libres - 1, 10))))
   WHERE i.empresa_id = p_empresa AND i.clave = p_clave AND i.cuenta = p_cuenta
     AND i.fallos > qx_libres;
END
$$;
REVOKE ALL ON FUNCTION public._qx_pin_anotar(uuid, text, uuid, boolean)
  FROM PUBLIC, anon, authenticated;

-- The check of 0080 under the count of p_empresa's key p_clave for the calling account.
-- Refused (42501) outside a session of the API (see above) and without an account.
CREATE OR REPLACE FUNCTION public._qx_comprobar_pin_contado(p_empresa uuid, p_clave text,
                                                            p_tabla text, p_fila uuid,
                                                            p_columna text, p_pin text)
RETURNS boolean
LANGUAGE plpgsql
VOLATILE
SET search_path = ''
AS $$
DECLARE
  v_cuenta uuid := auth.uid();
  v_correcto boolean;
  v_forma text;
BEGIN
  IF session_user <> 'authenticator' THEN
    RAISE EXCEPTION 'Los PIN se comprueban solo a través de la API' USING ERRCODE = '42501';
  END IF;
  IF v_cuenta IS NULL THEN
    RAISE EXCEPTION 'La cuenta no pertenece a ninguna empresa' USING ERRCODE = '42501';
  END IF;
  PERFORM public._qx_pin_sin_bloqueo(p_empresa, p_clave, v_cuenta);
  v_correcto := public._qx_comprobar_pin_guardado(p_tabla, p_fila, p_columna, p_pin);
  v_forma := coalesce(public._qx_pin_privado(p_tabla, p_fila), nullif(p_columna, ''));
  -- No PIN, or a PIN of another length: no guess.
  IF v_correcto OR (v_forma IS NOT NULL
                    AND length(coalesce(p_pin, '')) = public._qx_cifras_pin(v_forma)) THEN
    PERFORM public._qx_pin_anotar(p_empresa, p_clave, v_cuenta, v_correcto);
  END IF;
  RETURN v_correcto;
END
$$;
REVOKE ALL ON FUNCTION public._qx_comprobar_pin_contado(uuid, text, text, uuid, text, text)
  FROM PUBLIC, anon, authenticated;

-- Only accounts ask (service_role has no company to check a PIN of).
REVOKE ALL ON FUNCTION public.comprobar_pin_empleado(uuid, text) FROM PUBLIC, anon, service_role;
REVOKE ALL ON FUNCTION public.comprobar_pin_admin(text) FROM PUBLIC, anon, service_role;
GRANT EXECUTE ON FUNCTION public.comprobar_pin_empleado(uuid, text) TO authenticated;
GRANT EXECUTE ON FUNCTION public.comprobar_pin_admin(text) TO authenticated;
