/* Grammar of the accepted BLIF subset and its actions: one model, any number
 * of .inputs and .outputs lines in any order, each possibly empty, any mix of
 * .latch and .names statements, then .end. The pre-parse has declared every
 * signal before this pass runs; the actions record latch initial values, turn
 * tables into equations and build the automaton at .end.
 *
 * There is no error recovery: the first syntax error ends the parse.
 */

%define api.prefix {blif}
%define api.pure full
%define parse.error verbose

%code requires {
#include <list>
#include <string>
}

%code {
#include "blif/parse_blif.h"

#include "blif/grammar_actions.h"
#include "blif/lex_blif.h"
#include "blif/reader_errors.h"

#include <cstddef>
#include <cstring>
#include <iostream>

int bliflex(YYSTYPE* value);

namespace {

// Every action writes its trace line first.
void trace(int a, int b, const std::string& text) {
  if (!pblif_parser->log_stream) return;
  blif_debuger_law(a, b, text, pblif_parser->debug_level, *pblif_parser->log_stream);
}

std::ptrdiff_t printed_symbol_name(char* destination, const char* bison_name);
std::string words_for_designer(const std::string& message);

}  // namespace

// Error messages name the end of input "$end" and an unknown token code
// "$undefined"; the other symbols by their own names.
#define yytnamerr printed_symbol_name
}

%union {
  std::string* text;
  std::list<std::string>* names;
  int value;
  std::list<int>* row;
  std::list<std::list<int>>* rows;
}

%token TOKEN_NL 258
%token TOKEN_model 259
%token TOKEN_inputs 260
%token TOKEN_outputs 261
%token TOKEN_latch 262
%token TOKEN_names 263
%token TOKEN_end 264
%token TOKEN_ZERO 265
%token TOKEN_ONE 266
%token TOKEN_indif 267
%token TOKEN_ident 268

%type <text> ident nom_circuit nom_declaration next_var actual_var
%type <names> ident_list declaration_bool latch_fields
%type <value> value
%type <row> value_list prod
%type <rows> prod_list

// Values still on the stack when a syntax error ends the parse.
%destructor { delete $$; } <text> <names> <row> <rows>

%start boolean_automaton

%%

boolean_automaton
  : start_step nom_declaration declarations equations_list TOKEN_end
      {
        trace(1, 1, "definition finale");
        // The pre-parse has already read the model's name and signal lists.
        delete $2;
        blif_build_automaton(*pblif_parser);
      }
  ;

start_step
  : %empty
      {
        if (pblif_parser->ready == 0) blif_abort("preparsing of blif file failed ! aborting ...");
      }
  ;

nom_declaration
  : TOKEN_model nom_circuit
      { trace(2, 1, "definition nom declaration"); $$ = $2; }
  ;

declarations
  : %empty
  | declarations declaration
  ;

// The signal lists add up; the pre-parse has already collected them.
declaration
  : TOKEN_inputs
      { trace(3, 1, "definition liste inputs vide"); }
  | TOKEN_inputs ident_list
      { trace(3, 2, "definition liste inputs"); delete $2; }
  | TOKEN_outputs
      { trace(4, 1, "definition liste output vide"); }
  | TOKEN_outputs ident_list
      { trace(4, 2, "definition liste output"); delete $2; }
  ;

ident_list
  : ident
      {
        trace(5, 1, "creation liste ident");
        $$ = new std::list<std::string>(1, *$1);
        delete $1;
      }
  | ident_list ident
      {
        trace(5, 2, "ajout ident liste");
        $1->push_back(*$2);
        delete $2;
        $$ = $1;
      }
  ;

ident
  : TOKEN_ident
      {
        // The identifier is still the scanner's current token: the state
        // after TOKEN_ident reduces without reading ahead.
        const char* name = pblif_parser->lexer->YYText();
        trace(6, 1, name);
        $$ = new std::string(name);
      }
  ;

equations_list
  : %empty
      { trace(7, 1, "equation booleenne gen seule"); }
  | equations_list equation
      { trace(7, 2, "ajout equation gen liste"); }
  ;

equation
  : equation_latch
      { trace(8, 1, "equation de latch"); }
  | equation_bool
      { trace(8, 1, "equation boolenne"); }
  ;

equation_latch
  : TOKEN_latch next_var actual_var latch_fields
      {
        trace(9, 1, "def equation latch");
        blif_record_latch(*pblif_parser, *$2, *$3, *$4);
        delete $2;
        delete $3;
        delete $4;
      }
  ;

equation_bool
  : declaration_bool TOKEN_NL prod_list TOKEN_NL
      {
        trace(10, 1, "def equation bool");
        blif_record_table(*pblif_parser, *$1, *$3);
        delete $1;
        delete $3;
      }
  | declaration_bool TOKEN_NL
      {
        trace(10, 2, "def equation bool restreinte");
        std::list<std::list<int>> no_rows;
        blif_record_table(*pblif_parser, *$1, no_rows);
        delete $1;
      }
  ;

declaration_bool
  : TOKEN_names ident_list
      {
        trace(11, 1, "def declaration bool");
        blif_start_table(*pblif_parser, *$2);
        $$ = $2;
      }
  ;

next_var
  : ident
      { trace(12, 1, "def var suivante"); $$ = $1; }
  ;

actual_var
  : ident
      { trace(13, 1, "def var actuelle"); $$ = $1; }
  ;

// The words after the latch's two names: [type control] [initial value].
// The pre-parse has checked them and set the clock apart.
latch_fields
  : %empty
      { $$ = new std::list<std::string>(); }
  | latch_fields TOKEN_ident
      {
        const std::string field = pblif_parser->lexer->YYText();
        if (field == "0" || field == "1")
          trace(14, field == "0" ? 1 : 2, "valeur initiale " + field);
        else
          trace(6, 1, field);
        $1->push_back(field);
        $$ = $1;
      }
  ;

prod_list
  : prod
      {
        trace(15, 1, "premier produit");
        $$ = new std::list<std::list<int>>(1, *$1);
        delete $1;
      }
  | prod_list TOKEN_NL prod
      {
        trace(15, 2, "OR produit");
        $1->push_back(*$3);
        delete $3;
        $$ = $1;
      }
  ;

prod
  : value_list
      {
        trace(16, 1, "produit");
        // The newline after the row is the lookahead: its line is the row's.
        blif_check_row(*pblif_parser, *$1, blif_token_line());
        $$ = $1;
      }
  ;

value_list
  : value
      { trace(17, 1, " liste de var a 1 element"); $$ = new std::list<int>(1, $1); }
  | value_list value
      { trace(17, 2, " add var liste"); $1->push_back($2); $$ = $1; }
  ;

value
  : TOKEN_ZERO
      { trace(18, 1, "operateur ``0 logique''"); blif_note_row_value(*pblif_parser); $$ = 0; }
  | TOKEN_ONE
      { trace(18, 2, "operateur ``1 logique''"); blif_note_row_value(*pblif_parser); $$ = 1; }
  | TOKEN_indif
      { trace(18, 3, "indiferent detecte :"); blif_note_row_value(*pblif_parser); $$ = 2; }
  ;

nom_circuit
  : ident
      { trace(19, 1, "nom circuit"); $$ = $1; }
  ;

%%

int bliflex(YYSTYPE*) { return pblif_parser->lexer->yylex(); }

void bliferror(const char* message) {
  const std::string words = words_for_designer(message);
  std::cerr << words << std::endl;
  if (!pblif_parser || pblif_parser->netlist_file.empty()) return;
  std::cerr << blif_place(blif_token_line()) << std::endl;
  std::cerr << blif_located(blif_token_line(), words) << std::endl;
}

void blif_debuger_law(int a, int b, const std::string& message, int level, std::ostream& out) {
  if (level != 1) return;
  out << a;
  if (b != 1) out << "," << b;
  out << " --> " << message << "\n";
  out.flush();
}

namespace {

// Same contract as bison's own yytnamerr: with a null destination only the
// length of the printed name is returned.
std::ptrdiff_t printed_symbol_name(char* destination, const char* bison_name) {
  std::string name = bison_name;
  if (name == "\"end of file\"") {
    name = "$end";
  } else if (name == "\"invalid token\"") {
    name = "$undefined";
  } else if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
    name = name.substr(1, name.size() - 2);
  }
  if (destination) std::memcpy(destination, name.c_str(), name.size() + 1);
  return static_cast<std::ptrdiff_t>(name.size());
}

// Only the end of the input may follow the model's .end: the parser's words
// for anything else name its tokens, where a designer needs to know what to
// remove. Every other message keeps the parser's words.
std::string words_for_designer(const std::string& message) {
  const std::string only_the_end = ", expecting $end";
  if (message.size() < only_the_end.size() ||
      message.compare(message.size() - only_the_end.size(), only_the_end.size(), only_the_end) != 0)
    return message;
  return "text after .end: the netlist's one model ends at its .end, remove what follows";
}

}  // namespace
