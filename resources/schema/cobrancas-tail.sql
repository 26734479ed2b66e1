  Observacoes BLOB,
  Instrucao1 VARCHAR(100),
  Instrucao2 VARCHAR(100)
);
CREATE INDEX "ChaveContaCorrente" ON COBRANCAS (ChaveContaCorrente COLLATE NOCASE);
CREATE INDEX "NossoNumero" ON COBRANCAS (NossoNumero COLLATE NOCASE);
