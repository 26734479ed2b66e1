/*
 * Describes every command of the main window (menu items, top and bottom bar buttons, floating
 * panel buttons, pop-up items and caption buttons) as static table rows, each naming the action it
 * runs, and binds those action names to code. tabela() builds the command table once by putting
 * the registers' rows in place of the placeholder row, and acoes() does the same for captions and
 * hints, with the registers' entries ahead of the fixed ones. TAcoes maps each action name to its
 * code, an optional availability predicate and the names of other actions it requires; Disponivel
 * checks all three and Executa runs an action only when that check passes. VinculaAcoes fills a
 * window's TAcoes, so until it has run for that window every name reports unavailable and Executa
 * returns false.
 */
#include "shell/Commands.h"

#include <QHash>

#include "data/registers/Registers.h"
#include "shell/About.h"
#include "shell/Principal.h"
#include "shell/TComponentes.h"
#include "shell/TDM.h"
#include "shell/users/UserControl.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"
#include "utilities/ContaEmail.h"
#include "utilities/Email.h"
#include "utilities/Help.h"
#include "utilities/TranslationEditor.h"
#include "utilities/Updates.h"
#include "windows/export/ImportExport.h"

namespace qv::shell {
namespace {

using L = TLugar;

// Where the rows of the registers go in the table: the place of their menu.
const TComando kRegistros{nullptr, L::Menu, nullptr, nullptr, nullptr, nullptr};

// clang-format off
const std::vector<TComando> kComandos = {
    // ---- main menu: Cadastros (its registers are the rows of qv::registers::Registers())
    {"Cadastros", L::Menu, nullptr, "Cadastros", nullptr, nullptr, kSubmenu},
    kRegistros,
    {"AjustedePreos1", L::Menu, "N4Mercadorias1", "&2- Ajuste de Preços", nullptr, "AjustedePreos1Click"},
    {"RecodificaProdutos1", L::Menu, "N4Mercadorias1", "&3- Recodifica Produtos", nullptr, "AjustedePreos1Click"},
    {"Compostos1", L::Menu, "N4Mercadorias1", "&4- Compostos", nullptr, "AjustedePreos1Click"},
    {"Sair1", L::Menu, "Cadastros", nullptr, nullptr, "Sair"},

    // ---- main menu: Movimentação
    {"Movimentacao", L::Menu, nullptr, "Movimentação", nullptr, nullptr, kSubmenu},
    {"Cobrancas", L::Menu, "Movimentacao", "Cobranças", nullptr, nullptr, kSubmenu},
    {"CtrlPagClientes", L::Menu, "Cobrancas", nullptr, nullptr, "CtrlPag"},
    {"EmissaoCobrancas", L::Menu, "Cobrancas", nullptr, nullptr, "EmissCobr"},
    {"Estoque", L::Menu, "Movimentacao", nullptr, nullptr, "Estoque"},
    {"Recepcao", L::Menu, "Movimentacao", "&Recepção", nullptr, nullptr, kSubmenu},
    {"Ocupacao", L::Menu, "Recepcao", nullptr, nullptr, "Ocupacao"},
    {"CheckinMultiplo", L::Menu, "Recepcao", "Checkin Múltiplo", nullptr, "CheckinMultiploClick"},
    {"Comandos", L::Menu, "Recepcao", "Comandos", nullptr, nullptr, kSubmenu},
    {"MReservar", L::Menu, "Comandos", nullptr, nullptr, "Reservar"},
    {"MDisponibilidade", L::Menu, "Comandos", "Verificar Disponibilidade", nullptr, "DisponibilidadeClick"},
    {"MCheckIn", L::Menu, "Comandos", nullptr, nullptr, "Entrada"},
    {"MLigacoes", L::Menu, "Comandos", nullptr, nullptr, "Ligacoes"},
    {"MConsumo", L::Menu, "Comandos", nullptr, nullptr, "Consumo"},
    {"MDescAcres", L::Menu, "Comandos", nullptr, nullptr, "DescAcres"},
    {"MPendencias", L::Menu, "Comandos", nullptr, nullptr, "Pendencias"},
    {"MAdiantamentos", L::Menu, "Comandos", nullptr, nullptr, "Adiantamento"},
    {"MCheckOut", L::Menu, "Comandos", nullptr, nullptr, "Fechamento"},
    {"MRelatHosp", L::Menu, "Comandos", "Relatórios da Hospedagem", nullptr, "RelatoriosDaHospedagemClick"},
    {"MEmissaoCobr", L::Menu, "Comandos", "Emitir Boleto, Carnê ou Recibo", nullptr, "EmissaoDeCobrancasClick"},
    {"MCancelar", L::Menu, "Comandos", nullptr, nullptr, "Cancelar"},
    {"MLimpeza", L::Menu, "Comandos", nullptr, nullptr, "Limpeza"},
    {"MAtualizarInf", L::Menu, "Comandos", "Atualizar informações dos quartos", nullptr, "BitBtn19Click"},
    {"BuscaEdio1", L::Menu, "Movimentacao", "Pendências", nullptr, nullptr, kSubmenu},
    {"Pendentes1", L::Menu, "BuscaEdio1", nullptr, nullptr, "Pendentes"},
    {"NoPendentes1", L::Menu, "BuscaEdio1", nullptr, nullptr, "NoPendentes"},
    {"Reservas1", L::Menu, "Movimentacao", nullptr, nullptr, "Reservas"},
    {"ReservaMultipla", L::Menu, "Movimentacao", "Reserva Múltipla", nullptr, "ReservaMultiplaClick"},
    {"Fechamentos2", L::Menu, "Movimentacao", nullptr, nullptr, "HistFech"},
    {"CheckoutMultiplo", L::Menu, "Movimentacao", "Checkout Múltiplo", nullptr, "CheckoutMultiploClick"},
    {"MapaHosp", L::Menu, "Movimentacao", "Mapa de Hospedagens", nullptr, "BitBtn4Click"},
    {"HabitHosp", L::Menu, "Movimentacao", "Unidades Habitacionais", nullptr, "BtnUHSClick", kOculto},

    // ---- main menu: Relatórios
    {"Relatorios", L::Menu, nullptr, "Relatórios", nullptr, nullptr, kSubmenu},
    {"Hospede2", L::Menu, "Relatorios", "Hóspedes", nullptr, nullptr, kSubmenu},
    {"ListagemdeHospede1", L::Menu, "Hospede2", nullptr, nullptr, "MenuRelatHospOPC"},
    {"RelatAniver", L::Menu, "Hospede2", nullptr, nullptr, "MenuRelatAniverOPC"},
    {"FichasdeHspedes1", L::Menu, "Hospede2", nullptr, nullptr, "SelFichHistHosp"},
    {"EtiquetasPMalaDireta", L::Menu, "Hospede2", nullptr, nullptr, "MenuRelatEtiq"},
    {"Produto2", L::Menu, "Relatorios", "Produtos", nullptr, nullptr, kSubmenu},
    {"ListagemdeProdutos1", L::Menu, "Produto2", nullptr, nullptr, "MenuRelatProdOPC"},
    {"MovimentaodeProdutos", L::Menu, "Produto2", nullptr, nullptr, "MenuRelatMovProdOPC"},
    {"Categoria2", L::Menu, "Relatorios", "Categorias", nullptr, nullptr, kSubmenu},
    {"ListagemdeCategorias1", L::Menu, "Categoria2", nullptr, nullptr, "MenuRelatCategOPC"},
    {"Apartamento2", L::Menu, "Relatorios", "Apartamentos", nullptr, nullptr, kSubmenu},
    {"ListagemdeApartamentos1", L::Menu, "Apartamento2", nullptr, nullptr, "MenuRelatApartOPC"},
    {"Recepo3", L::Menu, "Relatorios", "Recepção", nullptr, nullptr, kSubmenu},
    {"ControleDiriodoHotel1", L::Menu, "Recepo3", nullptr, nullptr, "MenuRelatCtrlDiarioOPC"},
    {"ApartamentosOcupados1", L::Menu, "Recepo3", nullptr, nullptr, "MenuRelatApartOcupOPC"},
    {"DisponibilidadeHospedagem", L::Menu, "Recepo3", nullptr, nullptr, "MenuRelatApartDispoOPC"},
    {"Movimentao1", L::Menu, "Recepo3", "Movimentação", nullptr, nullptr, kSubmenu},
    {"MovimentacaoDia", L::Menu, "Movimentao1", nullptr, nullptr, "MenuRelatMovDiaOPC"},
    {"MovimentacaoTurno", L::Menu, "Movimentao1", nullptr, nullptr, "MenuRelatMovTurnoOPC"},
    {"Reservas2", L::Menu, "Relatorios", "Reservas", nullptr, nullptr, kSubmenu},
    {"relatriodeReservas1", L::Menu, "Reservas2", nullptr, nullptr, "MenuRelatResOPC"},
    {"MGraficos", L::Menu, "Relatorios", "Gráficos", nullptr, nullptr, kSubmenu},
    {"SGOcupacao", L::Menu, "MGraficos", "Ocupação", nullptr, "BtnMapProximoClick"},
    {"SGReservas", L::Menu, "MGraficos", "Reservas", nullptr, "BtnMapProximoClick"},

    // ---- main menu: Configurações
    {"Configuracoes", L::Menu, nullptr, "Configurações", nullptr, nullptr, kSubmenu},
    {"Logotipo", L::Menu, "Configuracoes", nullptr, nullptr, "MenuUtilLogo"},
    {"ConfiguracaoSkins", L::Menu, "Configuracoes", nullptr, nullptr, "ConfigSkin"},
    {"ConfigImp", L::Menu, "Configuracoes", nullptr, nullptr, "PrintConfig"},
    {"ConfiguraRede", L::Menu, "Configuracoes", nullptr, nullptr, "MenuUtilRede"},
    {"ContaEmail", L::Menu, "Configuracoes", nullptr, nullptr, "ConfigContaEmail"},
    {"SimboloMonetario", L::Menu, "Configuracoes", "Símbolo Monetário", nullptr, "SimboloMonetarioClick"},
    {"FormatoData", L::Menu, "Configuracoes", "Formato de Data", nullptr, "FormatoDataClick"},
    {"CustomizaoQuartos", L::Menu, "Configuracoes", "Customização dos Ícones dos quartos", nullptr, nullptr, kSubmenu},
    {"Tamanho", L::Menu, "CustomizaoQuartos", "Tamanho", nullptr, nullptr, kSubmenu},
    {"Normal", L::Menu, "Tamanho", "Normal", nullptr, "NormalClick", kMarcavel | kMarcado, 1},
    {"Grande", L::Menu, "Tamanho", "Grande", nullptr, "NormalClick", kMarcavel, 1},
    {"Estilo", L::Menu, "CustomizaoQuartos", "Estilo", nullptr, nullptr, kSubmenu},
    {"Classico", L::Menu, "Estilo", "Clássico", nullptr, "NormalClick", kMarcavel | kMarcado, 2},
    {"NovoModelo", L::Menu, "Estilo", "Novo Modelo", nullptr, "NormalClick", kMarcavel, 2},
    {"Personalizado", L::Menu, "Estilo", "Personalizado", nullptr, "NormalClick", kMarcavel, 2},
    {"MonitoramentoSistema", L::Menu, "Configuracoes", "Monitoramento do Sistema", nullptr, nullptr, kSubmenu},
    {"AlertarAtualizacaoInternet", L::Menu, "MonitoramentoSistema", "Alertar sobre novas atualizações na internet",
     nullptr, "AlertarAtualizacaoInternetClick", kMarcavel | kMarcado},
    {"AlertarControleDeEstoque", L::Menu, "MonitoramentoSistema", "Exibir alertas do controle de estoque", nullptr,
     "AlertarAtualizacaoInternetClick", kMarcavel | kMarcado},
    {"RedimensionarTelas", L::Menu, "Configuracoes", "Redimensionar telas conforme a resolução do monitor", nullptr,
     "RedimensionarTelasClick", kMarcavel},
    {"JanelasBusca", L::Menu, "Configuracoes", "Janelas de Busca", nullptr, nullptr, kSubmenu},
    {"BuscaHospedes", L::Menu, "JanelasBusca", "Busca de Hospedes", nullptr, nullptr, kSubmenu},
    {"BuscHospPadrao", L::Menu, "BuscaHospedes", "Padrão", nullptr, "BuscHospPadraoClick", kMarcavel | kMarcado, 3},
    {"BuscHospSimpl", L::Menu, "BuscaHospedes", "Simplificado", nullptr, "BuscHospPadraoClick", kMarcavel, 3},
    {"BuscaFechamentos", L::Menu, "JanelasBusca", "Busca de Fechamentos", nullptr, nullptr, kSubmenu},
    {"BuscFechPadrao", L::Menu, "BuscaFechamentos", "Padrão", nullptr, "BuscFechPadraoClick", kMarcavel | kMarcado, 4},
    {"BuscFechSimpl", L::Menu, "BuscaFechamentos", "Simplificado", nullptr, "BuscFechPadraoClick", kMarcavel, 4},
    {"Idioma", L::Menu, "Configuracoes", "Idioma", nullptr, "CaptButLangClick"},

    // ---- main menu: Utilitários
    {"Utilitarios", L::Menu, nullptr, "&Utilitários", nullptr, nullptr, kSubmenu},
    {"Calculadora1", L::Menu, "Utilitarios", nullptr, nullptr, "MenuUtilCalc"},
    {"BackUp", L::Menu, "Utilitarios", nullptr, nullptr, "MenuUtilBackUp"},
    {"EditorRelatorios", L::Menu, "Utilitarios", nullptr, nullptr, "EditRelat"},
    {"InstalarCertDig", L::Menu, "Utilitarios", nullptr, nullptr, "MenuUtilCertDig"},
    {"TesteDesempenho", L::Menu, "Utilitarios", nullptr, nullptr, "MenuUtilTeste"},
    {"ImportarExportarDados", L::Menu, "Utilitarios", nullptr, nullptr, "ImportExpot"},
    {"VerificarRepararBD", L::Menu, "Utilitarios", nullptr, nullptr, "MenuUtilRepara"},
    {"CriarAtalhoDeskTop", L::Menu, "Utilitarios", nullptr, nullptr, "CriarAtalhoDeskTop"},
    {"Traducao", L::Menu, "Utilitarios", nullptr, nullptr, "MenuTraducao"},

    // ---- main menu: Segurança
    {"Seguranca", L::Menu, nullptr, "Segurança", nullptr, nullptr, kSubmenu},
    {"ConfiguracaoLogoff", L::Menu, "Seguranca", nullptr, nullptr, "ConfigLogoff"},
    {"CadUsers", L::Menu, "Seguranca", "Cadastro de Usuários", nullptr, "CadUsersClick", kOculto},
    {"TrocSenha", L::Menu, "Seguranca", "Trocar Senha", nullptr, "TrocSenhaClick", kOculto},
    {"LogUsuarios", L::Menu, "Seguranca", "Log de Usuários", nullptr, "LogUsuarios", kOculto},
    {"CorreioUsuarios", L::Menu, "Seguranca", nullptr, nullptr, "CorreioUser", kOculto},
    {"EfetLogoff", L::Menu, "Seguranca", nullptr, nullptr, "EfetLogoff", kOculto},

    // ---- main menu: Ajuda
    {"MenuAjuda", L::Menu, nullptr, "A&juda", nullptr, nullptr, kSubmenu},
    {"ContedodaAjuda", L::Menu, "MenuAjuda", nullptr, nullptr, "ConteudoAjuda"},
    {"AtualizarSistema", L::Menu, "MenuAjuda", nullptr, nullptr, "MenuAtualizarSistema"},
    {"DuvidasSugestoes", L::Menu, "MenuAjuda", nullptr, nullptr, "MenuContato"},
    {"Sobre", L::Menu, "MenuAjuda", nullptr, nullptr, "MenuAjudaSobre"},

    // ---- top bar
    {"BitBtn1", L::BarraTopo, nullptr, "Hóspedes", nullptr, "Hospedes"},
    {"BitBtn2", L::BarraTopo, nullptr, "Quartos", nullptr, "Apartamentos"},
    {"BitBtn16", L::BarraTopo, nullptr, "Reser&vas", nullptr, "Reservas"},
    {"BitBtn3", L::BarraTopo, nullptr, "&Ocupação", nullptr, "Ocupacao"},
    {"BitBtn17", L::BarraTopo, nullptr, "Fechamentos", nullptr, "HistFech"},
    {"BitBtn5", L::BarraTopo, nullptr, "&BackUp", nullptr, "MenuUtilBackUp"},
    {"BitBtn4", L::BarraTopo, nullptr, "", "Mapa de Hospedagens", "BitBtn4Click"},
    {"BitBtn27", L::BarraTopo, nullptr, "", "Unidades Habitacionais", "BtnUHSClick", kDesativado},
    {"BitBtn28", L::BarraTopo, nullptr, "", "Clique aqui para exibir a imagem ou logotipo", "BitBtn28Click"},
    {"BitBtn26", L::BarraTopo, nullptr, "", "Gráficos", "BtnMapProximoClick"},
    {"BitBtn19", L::BarraTopo, nullptr, "", "Atualizar informações dos quartos", "BitBtn19Click"},
    {"BitBtn21", L::BarraTopo, nullptr, "", "Planilha de Ocupação", nullptr, kDesativado},
    {"BitBtn22", L::BarraTopo, nullptr, "", "Planilha de Movimentação", nullptr, kDesativado},

    // ---- bottom bar
    {"BitBtn6", L::BarraBase, nullptr, "Ch&eck In", nullptr, "Entrada"},
    {"BitBtn7", L::BarraBase, nullptr, "&Ligacões", nullptr, "Ligacoes"},
    {"BitBtn8", L::BarraBase, nullptr, "Consumo", nullptr, "Consumo"},
    {"BitBtn9", L::BarraBase, nullptr, "Check Out", nullptr, "Fechamento"},
    {"BitBtn10", L::BarraBase, nullptr, "&Cancelar", nullptr, "Cancelar"},
    {"BitBtn11", L::BarraBase, nullptr, "Reservar", nullptr, "Reservar"},
    {"BitBtn14", L::BarraBase, nullptr, "Limpeza", nullptr, "Limpeza"},
    {"BitBtn18", L::BarraBase, nullptr, "", nullptr, "Disponibilidade"},
    {"BitBtn13", L::BarraBase, nullptr, "", nullptr, "MenuRelatGeralRecepOPC"},
    {"BitBtn20", L::BarraBase, nullptr, "", "Emitir Boleto, Carnê ou Recibo", "BitBtn20Click"},
    {"BitBtn15", L::BarraBase, nullptr, "", nullptr, "AtualizaInfApart"},
    {"BitBtn12", L::BarraBase, nullptr, "&Sair", nullptr, "Sair"},

    // ---- floating panels
    {"BtnEstoque", L::Painel, "PanelQuartos", "Estoque", nullptr, "Estoque"},
    {"BtnProdutos", L::Painel, "PanelQuartos", "Produtos", nullptr, "BtnProdutosClick"},
    {"BtnDescontos", L::Painel, "PanelLigacoes", "Descontos", nullptr, "BtnAcrescimosClick"},
    {"BtnAcrescimos", L::Painel, "PanelLigacoes", "Acréscimos", nullptr, "BtnAcrescimosClick"},
    {"BtnPendencias", L::Painel, "PanelLigacoes", "Pendências", nullptr, "Pendencias"},
    {"BtnAdiantamentos", L::Painel, "PanelLigacoes", "Adiantamentos", nullptr, "Adiantamento"},
    {"BtnMapa", L::Painel, "PanelMov", "Mapa", nullptr, "BitBtn4Click"},
    {"BtnGraficos", L::Painel, "PanelMov", "Gráficos", nullptr, "BtnMapProximoClick"},
    {"BtnUHS", L::Painel, "PanelMov", "Habitações", nullptr, "BtnUHSClick", kDesativado},

    // ---- pop-up menu of the room board
    {"Reservar", L::Popup, nullptr, nullptr, nullptr, "Reservar"},
    {"Disponibilidade", L::Popup, nullptr, "Verificar Disponibilidade", nullptr, "DisponibilidadeClick"},
    {"CheckIn", L::Popup, nullptr, nullptr, nullptr, "Entrada"},
    {"Ligacoes", L::Popup, nullptr, nullptr, nullptr, "Ligacoes"},
    {"Consumo", L::Popup, nullptr, nullptr, nullptr, "Consumo"},
    {"DescAcres", L::Popup, nullptr, nullptr, nullptr, "DescAcres"},
    {"Pendencias", L::Popup, nullptr, nullptr, nullptr, "Pendencias"},
    {"Adiantamentos", L::Popup, nullptr, nullptr, nullptr, "Adiantamento"},
    {"CheckOut", L::Popup, nullptr, nullptr, nullptr, "Fechamento"},
    {"RelatoriosDaHospedagem", L::Popup, nullptr, "Relatórios da Hospedagem", nullptr, "RelatoriosDaHospedagemClick"},
    {"EmissaoDeCobrancas", L::Popup, nullptr, "Emitir Boleto, Carnê ou Recibo", nullptr, "EmissaoDeCobrancasClick"},
    {"Cancelar", L::Popup, nullptr, nullptr, nullptr, "Cancelar"},
    {"Limpeza", L::Popup, nullptr, nullptr, nullptr, "Limpeza"},
    {"AtualizarInformacoes", L::Popup, nullptr, "Atualizar informações dos quartos", nullptr, "BitBtn19Click"},

    // ---- caption buttons
    {"CaptBut2", L::Titulo, nullptr, "?", nullptr, "ConteudoAjuda"},
    {"CaptButLang", L::Titulo, nullptr, "Idioma", "Seleciona o idioma deste programa", "CaptButLangClick"},
    {"CaptButRest", L::Titulo, nullptr, "", "Restaura o idioma padrão deste programa", "CaptButRestClick", kOculto},
};

// Caption and hint for each action name; a null hint means the action has none. acoes() appends
// these after the registers' entries, and InfoAcao returns the first match, so a register action
// with the same name as a row here hides that row.
const std::vector<TInfoAcao> kAcoes = {
    {"Sair", "&Sair", nullptr},
    // front desk
    {"Entrada", "Ch&eck In", nullptr},
    {"Reservar", "Reservar", "Reserva o quarto"},
    {"Reservas", "Reser&vas", nullptr},
    {"Ocupacao", "&Ocupação", nullptr},
    {"Fechamento", "Check Out", nullptr},
    {"Cancelar", "&Cancelar", nullptr},
    {"Ligacoes", "&Ligacões", nullptr},
    {"Consumo", "Consumo", nullptr},
    {"DescAcres", "Descontos/Acréscimos", nullptr},
    {"Pendencias", "Pendências", nullptr},
    {"Adiantamento", "Adiantamentos", nullptr},
    {"Limpeza", "Limpeza", "Indicar se o quarto esta sendo limpo e/ou arrumado"},
    {"HistFech", "Fechamentos", nullptr},
    {"Pendentes", "Pendentes", nullptr},
    {"NoPendentes", "Não Pendentes", nullptr},
    {"Disponibilidade", "Verificar Disponibilidade", nullptr},
    {"AtualizaInfApart", "Atualizar informações dos quartos", "Atualizar informações dos quartos"},
    // billing and stock
    {"CtrlPag", "Controle de Pagamentos", nullptr},
    {"EmissCobr", "Controle de Cobranças Bancárias", "Emite Boletos, Carnês ou Recibos"},
    {"Estoque", "Estoque", "Registra a entrada e a saída de produtos do estoque"},
    // reports
    {"MenuRelatGeralRecepOPC", "Relatórios da Hospedagem", nullptr},
    {"MenuRelatHospOPC", "Listagem de Hóspedes", nullptr},
    {"MenuRelatAniverOPC", "Aniversariantes", nullptr},
    {"SelFichHistHosp", "Ficha e Histórico", nullptr},
    {"MenuRelatEtiq", "Etiquetas para Mala Direta", nullptr},
    {"MenuRelatProdOPC", "Listagem de Produtos", nullptr},
    {"MenuRelatMovProdOPC", "Movimentação de Produtos", nullptr},
    {"MenuRelatCategOPC", "Listagem de Categorias", nullptr},
    {"MenuRelatApartOPC", "Listagem de Apartamentos", nullptr},
    {"MenuRelatCtrlDiarioOPC", "Controle Diário", nullptr},
    {"MenuRelatApartOcupOPC", "Apartamentos Ocupados", nullptr},
    {"MenuRelatApartDispoOPC", "Disponibilidade de Hospedagem", nullptr},
    {"MenuRelatMovDiaOPC", "Movimentação do Dia", nullptr},
    {"MenuRelatMovTurnoOPC", "Movimentação por Turno", nullptr},
    {"MenuRelatResOPC", "Listagem de Reservas", nullptr},
    {"EditRelat", "Editor de Relatórios", nullptr},
    {"PrintConfig", "Impressão", nullptr},
    // configuration, utilities, users and help
    {"MenuUtilLogo", "Logotipo", nullptr},
    {"ConfigSkin", "Skins", nullptr},
    {"MenuUtilRede", "Rede", nullptr},
    {"ConfigContaEmail", "Conta de E-mail do Programa", "Servidor, usuário e remetente dos e-mails que o programa envia"},
    {"MenuUtilCalc", "Calculadora", nullptr},
    {"MenuUtilBackUp", "&BackUp", "BackUp do Banco de Dados"},
    {"MenuUtilCertDig", "Instalar Certificado Digital", nullptr},
    {"MenuUtilTeste", "Teste de Desempenho", nullptr},
    {"ImportExpot", "Importar/Exportar Dados", nullptr},
    {"MenuUtilRepara", "Verificar e Reparar o Banco de Dados", nullptr},
    {"CriarAtalhoDeskTop", "Criar Atalho na Área de Trabalho", nullptr},
    {"MenuTraducao", "Tradução", nullptr},
    {"ConfigLogoff", "Configuração de Logoff", nullptr},
    {"CorreioUser", "Correio de Usuários", "Permite a troca de mensagens entre usuários"},
    {"EfetLogoff", "Efetuar Logoff", nullptr},
    {"LogUsuarios", "Log de Usuários", nullptr},
    {"ConteudoAjuda", "&Conteúdo da Ajuda", nullptr},
    {"MenuAtualizarSistema", "Atualizar Sistema", nullptr},
    {"MenuContato", "Dúvidas/Sugestões", nullptr},
    {"MenuAjudaSobre", "Sobre o Programa", nullptr},
};

// Pairs a component name with one or more menu item names of kComandos. BitBtn20 lists two,
// MEmissaoCobr and Cobrancas. ScrollApts has no row in kComandos. TabelaDireitos hands this vector
// out as it is.
const std::vector<TCopiaDireito> kDireitos = {
    {"BitBtn1", {"Hospede1"}},
    {"BitBtn2", {"Apartamento1"}},
    {"BtnEstoque", {"Estoque"}},
    {"BtnProdutos", {"Manuteno1"}},
    {"BitBtn3", {"Ocupacao"}},
    {"ScrollApts", {"Ocupacao"}},
    {"BitBtn4", {"MapaHosp"}},
    {"BitBtn16", {"Reservas1"}},
    {"BitBtn17", {"Fechamentos2"}},
    {"BitBtn5", {"BackUp"}},
    {"BitBtn6", {"MCheckIn"}},
    {"CheckIn", {"MCheckIn"}},
    {"BitBtn7", {"MLigacoes"}},
    {"Ligacoes", {"MLigacoes"}},
    {"BitBtn8", {"MConsumo"}},
    {"Consumo", {"MConsumo"}},
    {"BitBtn9", {"MCheckOut"}},
    {"CheckOut", {"MCheckOut"}},
    {"BitBtn10", {"MCancelar"}},
    {"Cancelar", {"MCancelar"}},
    {"BitBtn11", {"MReservar"}},
    {"Reservar", {"MReservar"}},
    {"BitBtn12", {"Sair1"}},
    {"BitBtn13", {"MRelatHosp"}},
    {"RelatoriosDaHospedagem", {"MRelatHosp"}},
    {"BitBtn14", {"MLimpeza"}},
    {"Limpeza", {"MLimpeza"}},
    {"BitBtn18", {"MDisponibilidade"}},
    {"Disponibilidade", {"MDisponibilidade"}},
    {"BitBtn20", {"MEmissaoCobr", "Cobrancas"}},
    {"EmissaoDeCobrancas", {"MEmissaoCobr"}},
    {"BitBtn26", {"MGraficos"}},
    {"BitBtn28", {"Logotipo"}},
    {"DescAcres", {"MDescAcres"}},
    {"BtnDescontos", {"MDescAcres"}},
    {"BtnAcrescimos", {"MDescAcres"}},
    {"Pendencias", {"MPendencias"}},
    {"BtnPendencias", {"MPendencias"}},
    {"Adiantamentos", {"MAdiantamentos"}},
    {"BtnAdiantamentos", {"MAdiantamentos"}},
    {"AtualizarInformacoes", {"MAtualizarInf"}},
};

// Each name here is a top or bottom bar row of kComandos. BitBtn27, BitBtn19, BitBtn21, BitBtn22
// and BitBtn15 are bar rows that are not in the list. BotoesDesligados returns this vector
// unchanged.
const std::vector<const char*> kDesligados = {
    "BitBtn1", "BitBtn2", "BitBtn16", "BitBtn3", "BitBtn17", "BitBtn5", "BitBtn11", "BitBtn18", "BitBtn6", "BitBtn7",
    "BitBtn8", "BitBtn9", "BitBtn10", "BitBtn14", "BitBtn12", "BitBtn4", "BitBtn13", "BitBtn20", "BitBtn26", "BitBtn28",
};
// clang-format on

// The registers' rows as commands: groups hold items, every other row runs its action.
std::vector<TComando> comandosDosRegistros() {
    // Rows come out in the order Registers() yields them, so the menu shows them in register
    // order.
    std::vector<TComando> out;
    for (const qv::registers::Register& r : qv::registers::Registers()) {
        // A row without a menu item has no place in the menu. It is dropped here, but acoes()
        // still takes its caption and hint when it has an action.
        if (!r.menuItem) continue;
        // A group becomes a submenu under r.parent that shows the register's own caption. Any
        // other row gets a null caption and carries only its action name, so its text has to come
        // from elsewhere, such as the acoes() entry under that name.
        if (r.kind == qv::registers::Kind::Group)
            out.push_back({r.menuItem, L::Menu, r.parent, r.caption, nullptr, nullptr, kSubmenu});
        else
            out.push_back({r.menuItem, L::Menu, r.parent, nullptr, nullptr, r.action});
    }
    // Returned by value; tabela() copies it into its own vector right away.
    return out;
}

// Builds the full command table once, on the first call, and keeps it for the life of the program.
// Pointers that Comando returns into it therefore stay valid.
const std::vector<TComando>& tabela() {
    // Function-local static: C++ runs this initialiser exactly once, even if several threads make
    // the first call at the same time.
    static const std::vector<TComando> t = [] {
        std::vector<TComando> out;
        for (const TComando& c : kComandos) {
            // kRegistros is the only row of kComandos with a null component name. Every other row
            // is copied unchanged.
            if (c.componente) {
                out.push_back(c);
                continue;
            }
            // The placeholder sits right after the Cadastros submenu row and before
            // AjustedePreos1. The register items therefore come before the fixed items of that
            // menu, and the table gets them once for each placeholder row.
            const std::vector<TComando> registros = comandosDosRegistros();
            out.insert(out.end(), registros.begin(), registros.end());
        }
        // Example: with 3 register rows that have menu items, the table holds the kComandos rows
        // minus the placeholder, plus 3.
        return out;
    }();
    return t;
}

// The captions and hints of the actions: the table's own and those of the registers.
const std::vector<TInfoAcao>& acoes() {
    // Built once, like tabela(). Register actions go first and kAcoes after them.
    static const std::vector<TInfoAcao> a = [] {
        // Only register rows with a non-null action give an entry. Caption and hint are taken from
        // the register as they are, and may be null.
        std::vector<TInfoAcao> out;
        for (const qv::registers::Register& r : qv::registers::Registers())
            if (r.action) out.push_back({r.action, r.caption, r.hint});
        // Appended after the registers, so on a duplicate name InfoAcao's first-match scan finds
        // the register's entry.
        out.insert(out.end(), kAcoes.begin(), kAcoes.end());
        return out;
    }();
    // The reference stays valid for the program's life, so the pointers InfoAcao returns do too.
    return a;
}

}  // namespace

// The whole table, register rows included, in menu order: main menu, bars, panels, pop-up, caption
// buttons.
const std::vector<TComando>& TabelaComandos() {
    return tabela();
}

// Linear scan with an exact, case-sensitive comparison. On repeated names the first row wins; an
// unknown name gives nullptr.
const TComando* Comando(const QString& componente) {
    for (const TComando& c : tabela())
        if (componente == QLatin1String(c.componente)) return &c;
    return nullptr;
}

// Same scan over acoes(), so a register's action beats a kAcoes row of the same name. An unknown
// name gives nullptr.
const TInfoAcao* InfoAcao(const QString& nome) {
    for (const TInfoAcao& a : acoes())
        if (nome == QLatin1String(a.nome)) return &a;
    return nullptr;
}

// The static vector itself; callers read it through a const reference.
const std::vector<TCopiaDireito>& TabelaDireitos() {
    return kDireitos;
}

// The static list of bar buttons, returned without filtering.
const std::vector<const char*>& BotoesDesligados() {
    return kDesligados;
}

// ---------------------------------------------------------------- TAcoes

void TAcoes::Define(const QString& nome, Execucao execucao, const QStringList& requer) {
    // Replaces any earlier entry of this name, and with it any predicate a previous DefineSe gave
    // it. requer holds other action names, each of which must itself be available for this one to
    // be.
    m_acoes[nome] = Entrada{std::move(execucao), requer, {}};
}

// Stores a predicate that Disponivel calls on every check, with no requirements. An action bound
// this way follows state that changes at run time, such as a login, without being bound again.
void TAcoes::DefineSe(const QString& nome, Execucao execucao, std::function<bool()> disponivel) {
    m_acoes[nome] = Entrada{std::move(execucao), {}, std::move(disponivel)};
}

// Erasing a name that is not stored does nothing. Actions that list this name in their
// requirements become unavailable.
void TAcoes::Remove(const QString& nome) {
    m_acoes.erase(nome);
}

// Only checks that the entry exists and holds code. Unlike Disponivel it ignores the predicate and
// the required actions, so a name can be defined but still not runnable.
bool TAcoes::Definida(const QString& nome) const {
    const auto it = m_acoes.find(nome);
    return it != m_acoes.end() && it->second.execucao;
}

// Checks, in order: the entry exists and holds code, then its predicate, then each required name
// recursively, stopping at the first failure. The depth cap also ends cycles. If A requires B and
// B requires A, depth 9 is reached and returns false, so both are reported unavailable. Any chain
// of requirements deeper than eight steps fails the same way.
bool TAcoes::disponivel(const QString& nome, int profundidade) const {
    const auto it = m_acoes.find(nome);
    if (it == m_acoes.end() || !it->second.execucao || profundidade > 8) return false;
    if (it->second.disponivel && !it->second.disponivel()) return false;
    // Example: BitBtn20Click requires EmitCobr, EmitPag, MsgTBRecep and Hospedes. Each is checked
    // at depth 1, and since none has requirements of its own the recursion stops there.
    for (const QString& outra : it->second.requer)
        if (!disponivel(outra, profundidade + 1)) return false;
    return true;
}

// Public entry point; the recursion always starts at depth 0.
bool TAcoes::Disponivel(const QString& nome) const {
    return disponivel(nome, 0);
}

// Returns false, and runs nothing, when the action is missing, has no code, fails its predicate or
// lacks a required action. Otherwise it runs the action and returns true.
bool TAcoes::Executa(const QString& nome, QObject* sender) const {
    if (!Disponivel(nome)) return false;
    // A copy: the action may rebind names while it runs.
    const Execucao execucao = m_acoes.at(nome).execucao;
    // The sender is passed through as given; lambdas that ignore it receive it all the same.
    execucao(sender);
    return true;
}

// Lists every stored name, including names whose entry holds no code, in the container's iteration
// order.
QStringList TAcoes::Nomes() const {
    QStringList nomes;
    for (const auto& [nome, entrada] : m_acoes) nomes << nome;
    return nomes;
}

}  // namespace qv::shell

// ---------------------------------------------------------------- bindings

namespace qv::shell {

// Lambdas bound here capture the window's address. They are stored in the window's own Acoes, so
// they go away with it. A later Define of a name replaces an earlier one, so the explicit bindings
// below override any register row bound in the loop under the same action name.
void VinculaAcoes(THOTELJanelaMenuPrincipal& janela) {
    // Binding on a window that already has actions replaces those names and leaves every other
    // name as it was.
    TAcoes& a = janela.Acoes;
    THOTELJanelaMenuPrincipal* j = &janela;

    // Registers: every row of the standard kind by its row; those with actions of their own.
    for (const qv::registers::Register& r : qv::registers::Registers()) {
        // Only standard registers get the generic handler. Every other kind is skipped here, so
        // any action a non-standard row carries must be bound by name below or stay unavailable.
        if (r.kind != qv::registers::Kind::Standard) continue;
        const QString nome = QString::fromUtf8(r.action);
        // nome is captured by value, so each lambda opens its own register and not the loop's last
        // one.
        a.Define(nome, [nome](QObject*) { Componentes().ExecutaCadastro(nome); });
    }
    a.Define(QStringLiteral("Hospedes"), [](QObject*) { Componentes().HospedesExecute(); });
    a.Define(QStringLiteral("Categorias"), [](QObject*) { Componentes().CategoriasExecute(); });
    a.Define(QStringLiteral("Apartamentos"), [](QObject*) { Componentes().ApartamentosExecute(); });
    a.Define(QStringLiteral("Pacotes"), [](QObject*) { Componentes().PacotesExecute(); });
    // Products, price lists, units and stock; the products and the stock close the rooms' panel
    // that offers them.
    a.Define(QStringLiteral("CadProd"), [j](QObject*) {
        // The rooms' panel is hidden before the window opens, because that panel holds the button
        // that launched it.
        j->PanelQuartos->hide();
        Componentes().CadProdExecute();
    });
    a.Define(QStringLiteral("CadListPrec"), [](QObject*) { Componentes().CadListPrecExecute(); });
    a.Define(QStringLiteral("CadUnidMed"), [](QObject*) { Componentes().CadUnidMedExecute(); });
    // Billing.
    a.Define(QStringLiteral("EmissCobr"), [](QObject*) { Componentes().EmissCobrExecute(); });
    a.Define(QStringLiteral("EmitCobr"), [](QObject*) { Componentes().EmitCobrExecute(); });
    a.Define(QStringLiteral("CtrlPag"), [](QObject*) { Componentes().CtrlPagExecute(); });
    a.Define(QStringLiteral("EmitPag"), [](QObject*) { Componentes().EmitPagExecute(); });
    // Hides the rooms' panel for the same reason as CadProd; the panel's BtnEstoque row runs this
    // action.
    a.Define(QStringLiteral("Estoque"), [j](QObject*) {
        j->PanelQuartos->hide();
        Componentes().EstoqueExecute();
    });

    // Reports.
    a.Define(QStringLiteral("PrintConfig"), [](QObject*) { Componentes().PrintConfigExecute(); });
    a.Define(QStringLiteral("EditRelat"), [](QObject*) { Componentes().EditRelatExecute(); });
    // The bars stay off for the whole run of the report window.
    a.Define(QStringLiteral("MenuRelatGeralRecepOPC"), [j](QObject*) {
        // The main buttons are off while it runs, however it ends.
        j->LigaDesligaBotoes(false);
        // Local guard whose destructor turns the buttons back on when the lambda's scope ends,
        // including when the call below throws.
        struct Religa {
            THOTELJanelaMenuPrincipal* j;
            ~Religa() { j->LigaDesligaBotoes(true); }
        } religa{j};
        // Runs while the guard is alive; the buttons come back on only after this call returns.
        Componentes().MenuRelatGeralRecepOPCExecute();
    });
    // The hotel's lists.
    const std::pair<const char*, void (CompReports::*)()> listas[] = {
        {"MenuRelatCtrlDiarioOPC", &CompReports::MenuRelatCtrlDiarioOPCExecute},
        {"MenuRelatApartOcupOPC", &CompReports::MenuRelatApartOcupOPCExecute},
        {"MenuRelatMovDiaOPC", &CompReports::MenuRelatMovDiaOPCExecute},
        {"MenuRelatMovTurnoOPC", &CompReports::MenuRelatMovTurnoOPCExecute},
        {"MenuRelatApartDispoOPC", &CompReports::MenuRelatApartDispoOPCExecute},
        {"MenuRelatAniverOPC", &CompReports::MenuRelatAniverOPCExecute},
        {"SelFichHistHosp", &CompReports::SelFichHistHospExecute},
        {"MenuRelatEtiq", &CompReports::MenuRelatEtiqExecute},
        {"MenuRelatProdOPC", &CompReports::MenuRelatProdOPCExecute},
        {"MenuRelatMovProdOPC", &CompReports::MenuRelatMovProdOPCExecute},
        {"MenuRelatCategOPC", &CompReports::MenuRelatCategOPCExecute},
        {"MenuRelatApartOPC", &CompReports::MenuRelatApartOPCExecute},
        {"MenuRelatResOPC", &CompReports::MenuRelatResOPCExecute},
    };
    // Each lambda keeps its own copy of the member pointer and calls it on Componentes(), so one
    // loop binds all thirteen names.
    for (const auto& [nome, acao] : listas)
        a.Define(QLatin1String(nome), [acao](QObject*) { (Componentes().*acao)(); });
    // From the menu the guest list is always in list mode.
    a.Define(QStringLiteral("MenuRelatHospOPC"),
             [](QObject*) { Componentes().MenuRelatHospOPCExecute(-1); });

    // Utilities, configuration and help that exist now.
    a.Define(QStringLiteral("Sair"), [j](QObject*) { j->close(); });
    // Calculator and skins run straight from Componentes(), with no requirements or predicate.
    a.Define(QStringLiteral("MenuUtilCalc"), [](QObject*) { Componentes().MenuUtilCalc(); });
    a.Define(QStringLiteral("ConfigSkin"), [](QObject*) { Componentes().ConfigSkin(); });
    // Does the same as the BitBtn28Click action below, sender included, so the Logotipo menu item
    // and the logo button share one handler.
    a.Define(QStringLiteral("MenuUtilLogo"), [j](QObject* sender) { j->BitBtn28Click(sender); });
    // The backup follows the right on its menu item (the exit question offers it only then).
    a.DefineSe(
        QStringLiteral("MenuUtilBackUp"), [](QObject*) { Componentes().MenuUtilBackUpExecute(); },
        [j] { return !j->SemDireito(QStringLiteral("BackUp")); });
    // The database's location and repair.
    a.Define(QStringLiteral("MenuUtilRede"), [](QObject*) { Componentes().MenuUtilRedeExecute(); });
    // Comes from the utilities, not from Componentes(), so it does not depend on any register or
    // window state.
    a.Define(QStringLiteral("ConfigContaEmail"),
             [](QObject*) { qv::utilities::ContaEmailExecute(); });
    // Repair and the database's location run with no predicate, whoever is logged in.
    a.Define(QStringLiteral("MenuUtilRepara"),
             [](QObject*) { Componentes().MenuUtilReparaExecute(); });
    a.Define(QStringLiteral("MenuTraducao"),
             [](QObject*) { qv::utilities::MenuTraducaoExecute(); });
    // No row of kComandos names this action; it runs only when code calls Executa with this name.
    a.Define(QStringLiteral("DesligaSecurityMenu"), [j](QObject*) { j->DesligaSecurityMenu(); });
    // Import and export come from the grid export code, not from Componentes().
    a.Define(QStringLiteral("ImportExpot"), [](QObject*) { qv::gridexport::ImportExpotExecute(); });
    a.Define(QStringLiteral("MenuAjudaSobre"), [](QObject*) { MenuAjudaSobre(); });
    a.Define(QStringLiteral("ConteudoAjuda"), [](QObject*) { ConteudoAjuda(); });
    a.Define(QStringLiteral("MenuAtualizarSistema"),
             [](QObject*) { qv::utilities::MenuAtualizarSistemaExecute(); });
    // No row of kComandos names Alertas; it is there for calls to Executa by name.
    a.Define(QStringLiteral("Alertas"), [](QObject*) { qv::utilities::Alertas(); });
    a.Define(QStringLiteral("MenuContato"), [](QObject*) { qv::utilities::MenuContatoExecute(); });
    a.Define(QStringLiteral("MenuUtilTeste"),
             [](QObject*) { qv::utilities::MenuUtilTesteExecute(); });
    // Success is silent. Only a false result from CriarAtalhoDeskTop shows a translated message
    // with an OK button.
    a.Define(QStringLiteral("CriarAtalhoDeskTop"), [](QObject*) {
        if (!qv::utilities::CriarAtalhoDeskTop())
            MessageDlgTraduz(qv::ui::lang("Não foi possível criar o atalho na área de trabalho."),
                             mtInformation, mbOKOnly);
    });

    // Users and rights.
    a.Define(QStringLiteral("ConfigLogoff"), [](QObject*) { Componentes().ConfigLogoffExecute(); });
    // Checks for null before calling Logado, so the user actions below report unavailable, and are
    // never run, while there is no user control. It is evaluated on every check, so logging in
    // makes them available at once.
    const auto logado = [j] { return j->UserControl && j->UserControl->Logado(); };
    a.DefineSe(
        QStringLiteral("CadUsersClick"), [](QObject*) { Componentes().CadUsersExecute(); }, logado);
    a.DefineSe(
        QStringLiteral("TrocSenhaClick"), [](QObject*) { Componentes().TrocSenhaExecute(); },
        logado);
    a.DefineSe(
        QStringLiteral("LogUsuarios"), [](QObject*) { Componentes().LogUsuariosExecute(); },
        logado);
    a.DefineSe(
        QStringLiteral("CorreioUser"), [](QObject*) { Componentes().CorreioUserExecute(); },
        logado);
    // Needs only the user control to exist, not a logged-in user, so logoff stays available after
    // a user logs out.
    a.DefineSe(
        QStringLiteral("EfetLogoff"), [](QObject*) { Componentes().EfetLogoffExecute(); },
        [j] { return j->UserControl != nullptr; });

    // Front desk.
    a.Define(QStringLiteral("Cancelar"), [](QObject*) { Componentes().CancelarExecute(); });
    // Cleaning and the front desk actions below have no predicate. Whether they apply to a
    // selected room is left to Componentes().
    a.Define(QStringLiteral("Limpeza"), [](QObject*) { Componentes().LimpezaExecute(); });
    // Not named by any table row. BitBtn4Click, BtnMapProximoClick and BitBtn20Click require it,
    // so removing it, or rebinding it with a predicate that is false, makes all three unavailable.
    a.Define(QStringLiteral("MsgTBRecep"), [](QObject*) { Componentes().MsgTBRecepExecute(); });
    // A stay's charges.
    a.Define(QStringLiteral("Ligacoes"), [](QObject*) { Componentes().LigacoesExecute(); });
    a.Define(QStringLiteral("Consumo"), [](QObject*) { Componentes().ConsumoExecute(); });
    a.Define(QStringLiteral("DescAcres"), [](QObject*) { Componentes().DescAcresExecute(); });
    a.Define(QStringLiteral("Pendencias"), [](QObject*) { Componentes().PendenciasExecute(); });
    a.Define(QStringLiteral("Adiantamento"), [](QObject*) { Componentes().AdiantamentoExecute(); });
    // Check-in, reached from BitBtn6, MCheckIn and the pop-up CheckIn row.
    a.Define(QStringLiteral("Entrada"), [](QObject*) { Componentes().EntradaExecute(); });
    // Check-out, reached from BitBtn9, MCheckOut and the pop-up CheckOut row.
    a.Define(QStringLiteral("Fechamento"), [](QObject*) { Componentes().FechamentoExecute(); });
    a.Define(QStringLiteral("Ocupacao"), [](QObject*) { Componentes().OcupacaoExecute(); });
    a.Define(QStringLiteral("Reservar"), [](QObject*) { Componentes().ReservarExecute(); });
    a.Define(QStringLiteral("Reservas"), [](QObject*) { Componentes().ReservasExecute(); });
    a.Define(QStringLiteral("Disponibilidade"),
             [](QObject*) { Componentes().DisponibilidadeExecute(); });
    a.Define(QStringLiteral("HistFech"), [](QObject*) { Componentes().HistFechExecute(); });
    a.Define(QStringLiteral("Pendentes"), [](QObject*) { Componentes().PendentesExecute(); });
    a.Define(QStringLiteral("NoPendentes"), [](QObject*) { Componentes().NoPendentesExecute(); });

    // The room board (its tiles are a part of the window).
    a.Define(QStringLiteral("AtualizaInfApart"), [j](QObject*) { j->AtualizaInfApartExecute(); });
    a.Define(QStringLiteral("BitBtn19Click"), [j](QObject*) { j->BitBtn19Click(); });
    // The Tamanho and Estilo rows all run this one action, so the sender passed to Executa is the
    // only thing that differs between their calls.
    a.Define(QStringLiteral("NormalClick"), [j](QObject* sender) { j->NormalClick(sender); });
    a.Define(QStringLiteral("BuscHospPadraoClick"),
             [j](QObject* sender) { j->BuscHospPadraoClick(sender); });
    a.Define(QStringLiteral("BuscFechPadraoClick"),
             [j](QObject* sender) { j->BuscFechPadraoClick(sender); });
    // ScrollAptsFreeAll, CreateAptsRepos, CarregaLegenda and FormResize have no table row here;
    // they run only by name.
    a.Define(QStringLiteral("ScrollAptsFreeAll"), [j](QObject*) { j->ScrollAptsFreeAll(); });
    // The only binding here that calls CreateApts with true.
    a.Define(QStringLiteral("CreateAptsRepos"), [j](QObject*) { j->CreateApts(true); });
    a.Define(QStringLiteral("CarregaLegenda"), [j](QObject*) { j->CarregaLegenda(); });
    // Reads the AjustaTela flag and the window's maximised and minimised states at call time, not
    // at binding time.
    a.Define(QStringLiteral("FormResize"), [j](QObject*) {
        j->FormResizeTiles(j->AjustaTela, j->isMaximized(), j->isMinimized());
    });

    // Handlers of the window.
    a.Define(QStringLiteral("BtnUHSClick"), [j](QObject*) { j->BtnUHSClick(); });
    // The occupancy map and its charts.
    a.Define(QStringLiteral("BitBtn4Click"), [j](QObject*) { j->BitBtn4Click(); },
             {QStringLiteral("MsgTBRecep")});
    // Shares its requirement on MsgTBRecep with the map; the SGOcupacao and SGReservas menu rows,
    // BitBtn26 and BtnGraficos all run it and pass their sender.
    a.Define(QStringLiteral("BtnMapProximoClick"),
             [j](QObject* sender) { j->BtnMapProximoClick(sender); },
             {QStringLiteral("MsgTBRecep")});
    a.Define(QStringLiteral("CarregaCoresMapa"), [j](QObject*) { j->CarregaCoresMapa(); });
    a.Define(QStringLiteral("BitBtn28Click"), [j](QObject* sender) { j->BitBtn28Click(sender); });
    a.Define(QStringLiteral("SimboloMonetarioClick"),
             [j](QObject*) { j->SimboloMonetarioClick(); });
    a.Define(QStringLiteral("FormatoDataClick"), [j](QObject*) { j->FormatoDataClick(); });
    a.Define(QStringLiteral("AlertarAtualizacaoInternetClick"),
             [j](QObject* sender) { j->AlertarAtualizacaoInternetClick(sender); });
    a.Define(QStringLiteral("RedimensionarTelasClick"),
             [j](QObject*) { j->RedimensionarTelasClick(); });
    a.Define(QStringLiteral("CaptButLangClick"), [j](QObject*) { j->CaptButLangClick(); });
    a.Define(QStringLiteral("CaptButRestClick"), [j](QObject*) { j->CaptButRestClick(); });
    a.Define(QStringLiteral("AjustedePreos1Click"), [j](QObject*) { j->AjustedePreos1Click(); });
    // The menu and pop-up rows run this one, so they fail whenever the plain Disponivel action
    // that BitBtn18 runs is unavailable.
    a.Define(QStringLiteral("DisponibilidadeClick"), [j](QObject*) { j->DisponibilidadeClick(); },
             {QStringLiteral("Disponibilidade")});
    // Needs MenuRelatGeralRecepOPC, the same report that BitBtn13 runs directly.
    a.Define(QStringLiteral("RelatoriosDaHospedagemClick"),
             [j](QObject*) { j->RelatoriosDaHospedagemClick(); },
             {QStringLiteral("MenuRelatGeralRecepOPC")});
    // Tied to EmitCobr, while the EmissCobr action on the menu's Cobrancas items is bound
    // separately.
    a.Define(QStringLiteral("EmissaoDeCobrancasClick"),
             [j](QObject*) { j->EmissaoDeCobrancasClick(); }, {QStringLiteral("EmitCobr")});
    // Available only while CadProd is defined; BtnProdutos on the rooms' panel runs it.
    a.Define(QStringLiteral("BtnProdutosClick"), [j](QObject*) { j->BtnProdutosClick(); },
             {QStringLiteral("CadProd")});
    // Used by both BtnDescontos and BtnAcrescimos; it follows the availability of DescAcres.
    a.Define(QStringLiteral("BtnAcrescimosClick"), [j](QObject*) { j->BtnAcrescimosClick(); },
             {QStringLiteral("DescAcres")});
    // All four required actions are plain Defines above, so the button can run only once all of
    // them are bound and none has been removed.
    a.Define(QStringLiteral("BitBtn20Click"), [j](QObject*) { j->BitBtn20Click(); },
             {QStringLiteral("EmitCobr"), QStringLiteral("EmitPag"), QStringLiteral("MsgTBRecep"),
              QStringLiteral("Hospedes")});
    // The multi-room window in its three modes.
    a.Define(QStringLiteral("CheckinMultiploClick"),
             [](QObject*) { Componentes().MultApart(QStringLiteral("Checkin")); });
    // The three multi-room rows differ only in the mode string given to MultApart: Checkin,
    // Reserva or Checkout.
    a.Define(QStringLiteral("ReservaMultiplaClick"),
             [](QObject*) { Componentes().MultApart(QStringLiteral("Reserva")); });
    // Checkout mode, from the CheckoutMultiplo menu row.
    a.Define(QStringLiteral("CheckoutMultiploClick"),
             [](QObject*) { Componentes().MultApart(QStringLiteral("Checkout")); });
}

}  // namespace qv::shell
