-- The private key of a company's certificate for the tax agency is kept encrypted:
--   guardar_verifactu_certs(p_empresa_id, p_cert_pem, p_key_pem)   stores both, the key
--                                                                  encrypted
--   get_verifactu_certs(p_empresa_id)   [{cert_pem, key_pem}] of the caller's company
-- The encryption key is 32 random bytes made here once per database and kept in the
-- private schema qx_privado, which no API role can reach; the key is never in a table
-- of public, a setting or this file. The stored key is a PGP symmetric message
-- (AES-256, with integrity check) whose pass phrase also names the company, so a value
-- copied into another company's row does not decrypt there.
--
-- get_verifactu_certs decrypts only for the company of the signed-in account (its
-- employee row), never for a company named by the caller: the parameter is accepted
-- for the client's call and must name that same company.

CREATE SCHEMA IF NOT EXISTS extensions;
CREATE EXTENSION IF NOT EXISTS pgcrypto WITH SCHEMA extensions;
DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_extension e
                   JOIN pg_catalog.pg_namespace n ON n.oid = e.extnamespace
                  WHERE e.extname = 'pgcrypto' AND n.nspname = 'extensions') THEN
    RAISE EXCEPTION 'pgcrypto debe estar instalada en el esquema extensions';
  END IF;
END
$$;

CREATE SCHEMA IF NOT EXISTS qx_privado;
REVOKE ALL ON SCHEMA qx_privado FROM PUBLIC, anon, authenticated, service_role;

CREATE TABLE IF NOT EXISTS qx_privado.claves (
  nombre text PRIMARY KEY,
  valor bytea NOT NULL CHECK (octet_length(valor) = 32)
);
REVOKE ALL ON qx_privado.claves FROM PUBLIC, anon, authenticated, service_role;
INSERT INTO qx_privado.claves (nombre, valor)
VALUES ('verifactu_certificados', extensions.gen_random_bytes(32))
ON CONFLICT (nombre) DO NOTHING;

-- The pass phrase of a company's stored key.
CREATE OR REPLACE FUNCTION qx_privado.frase_certificados(p_empresa_id uuid)
RETURNS text
LANGUAGE sql
STABLE
SECURITY DEFINER
SET search_path = ''
AS $$
  SELECT pg_catalog.encode(k.valor, 'hex') || ':' || p_empresa_id::text
    FROM qx_privado.claves k WHERE k.nombre = 'verifactu_certificados'
$$;
REVOKE ALL ON FUNCTION qx_privado.frase_certificados(uuid) FROM PUBLIC, anon, authenticated, service_role;

CREATE OR REPLACE FUNCTION qx_privado.cifrar_clave(p_empresa_id uuid, p_key_pem text)
RETURNS text
LANGUAGE sql
VOLATILE
SECURITY DEFINER
SET search_path = ''
AS $$
  SELECT pg_catalog.encode(
           extensions.pgp_sym_encrypt(p_key_pem, qx_privado.frase_certificados(p_empresa_id),
                                      'cipher-algo=aes256, s2k-mode=3'),
           'base64')
$$;
REVOKE ALL ON FUNCTION qx_privado.cifrar_clave(uuid, text) FROM PUBLIC, anon, authenticated, service_role;

-- Tables made before the key was encrypted: the clear column becomes the encrypted one.
ALTER TABLE public.verifactu_certificados ADD COLUMN IF NOT EXISTS key_pem_cifrada text;
DO $$
BEGIN
  IF EXISTS (SELECT 1 FROM pg_catalog.pg_attribute a
              WHERE a.attrelid = 'public.verifactu_certificados'::regclass
                AND a.attname = 'key_pem' AND NOT a.attisdropped) THEN
    EXECUTE 'UPDATE public.verifactu_certificados'
            ' SET key_pem_cifrada = qx_privado.cifrar_clave(empresa_id, key_pem)'
            ' WHERE key_pem IS NOT NULL AND key_pem <> '''' AND key_pem_cifrada IS NULL';
    ALTER TABLE public.verifactu_certificados DROP COLUMN key_pem;
  END IF;
END
$$;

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

CREATE OR REPLACE FUNCTION public.get_verifactu_certs(p_empresa_id uuid DEFAULT NULL)
RETURNS TABLE (cert_pem text, key_pem text)
LANGUAGE plpgsql
STABLE
SECURITY DEFINER
SET search_path = ''
AS $$
DECLARE
  v_empresa uuid := public.mi_empresa_id();
BEGIN
  IF v_empresa IS NULL THEN
    RAISE EXCEPTION 'La cuenta no pertenece a ninguna empresa' USING ERRCODE = '42501';
  END IF;
  IF p_empresa_id IS NOT NULL AND p_empresa_id IS DISTINCT FROM v_empresa THEN
    RAISE EXCEPTION 'Operación sobre otra empresa'
      USING ERRCODE = '42501', DETAIL = format('empresa %s', p_empresa_id);
  END IF;
  RETURN QUERY
    SELECT c.cert_pem,
           CASE WHEN c.key_pem_cifrada IS NULL THEN NULL
                ELSE extensions.pgp_sym_decrypt(pg_catalog.decode(c.key_pem_cifrada, 'base64'),
                                                qx_privado.frase_certificados(v_empresa))
           END
      FROM public.verifactu_certificados c
     WHERE c.empresa_id = v_empresa
     LIMIT 1;
END
$$;

REVOKE ALL ON FUNCTION public.guardar_verifactu_certs(uuid, text, text) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION public.guardar_verifactu_certs(uuid, text, text) TO authenticated, service_role;
-- Only a signed-in account has a company to decrypt for.
REVOKE ALL ON FUNCTION public.get_verifactu_certs(uuid) FROM PUBLIC, anon, service_role;
GRANT EXECUTE ON FUNCTION public.get_verifactu_certs(uuid) TO authenticated;
