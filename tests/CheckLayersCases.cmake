# cmake -DCHECK=<cmake/CheckLayers.cmake> -DWORK=<empty folder> -P CheckLayersCases.cmake
# The layer check on a made-up source tree: each spelling that reaches up or hides a reach is
# refused at its own file and line, and the spellings the program uses pass.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/Layers.cmake)

set(tree "${WORK}/src")
file(REMOVE_RECURSE "${tree}")
foreach(layer IN LISTS QUARVEL_LAYER_ORDER)
  file(MAKE_DIRECTORY "${tree}/${layer}")
endforeach()

# Each case: a file of the platform layer, the line expected to be refused, and its text. "@"
# stands for ";", "~" for a backslash and "|" for a line break in the text.
set(cases
  "up.h|1|#include \"shell/TDM.h\""
  "angled_up.h|1|#include <shell/TDM.h>"
  "comment_before_path.h|1|#include /**/ \"shell/TDM.h\""
  "comment_in_directive.h|1|#/**/include \"shell/TDM.h\""
  "comment_before_hash.h|1|/**/ #include \"shell/TDM.h\""
  "comment_across_lines.h|2|int a@ /*|*/ #include \"shell/TDM.h\""
  "digraph.h|1|%:include \"shell/TDM.h\""
  "include_next.h|1|#include_next <TDM.h>"
  "import.h|1|#import \"shell/TDM.h\""
  "continued.h|1|#include ~|\"shell/TDM.h\""
  "continued_word.h|1|#inc~|lude \"shell/TDM.h\""
  "open_comment.h|1|#include /*|*/ \"shell/TDM.h\""
  "macro.h|2|#define HEADER \"shell/TDM.h\"|#include HEADER"
  "no_layer.h|1|#include \"elsewhere/x.h\""
  "weak.h|1|void f() __attribute__((weak))@"
  "weak_reserved.h|1|void f() __attribute__((__weak__))@"
  "weak_listed.h|1|void f() __attribute__((used, weak))@"
  "weak_standard.h|1|[[__gnu__::__weak__]] void f()@"
  "weak_gnu.h|1|[[gnu::weak]] void f()@"
  "weak_pragma.h|1|#pragma weak f"
  "weak_operator.h|1|_Pragma(\"weak f\")"
  "weakref.h|1|static void g() __attribute__((weakref(\"f\")))@"
  "weak_next_line.h|2|void f() __attribute__((|weak))@"
  "weak_pasted.h|1|#define JOIN(a, b) a##b|void f() __attribute__((JOIN(we, ak)))@"
  "weak_spliced.h|1|void f() __attribute__((we~|ak))@"
  "declared_by_hand.h|2|namespace qv::shell {|void refreshBoardByHand(int count)@"
  "declared_by_hand_in_namespace.h|1|namespace qv::shell { void refreshBoardByHand(int count)@ }"
  "declared_by_hand_extern.h|1|extern \"C\" int shellCounter(void)@"
  "declared_by_hand_indented.h|2|namespace qv::shell {|    void refreshBoardByHand(int count)@|}"
  "declared_by_hand_nested.h|3|namespace qv {|namespace shell {|void refreshBoardByHand(int count)@|}|}"
  "declared_by_hand_nested_line.h|1|namespace qv { namespace shell { void refreshBoardByHand(int)@ } }"
  "declared_by_hand_inline.h|3|namespace qv {|inline namespace v1 { namespace shell {|  void refreshBoardByHand(int count)@|} }|}"
  "declared_by_hand_split.h|3|namespace qv::shell {|void|refreshBoardByHand|(int count)@|}"
  "declared_by_hand_commented.h|2|namespace qv::shell { /* a|*/ void refreshBoardByHand(int count /* c */)@ }"
  "declared_by_hand_after_macro.h|3|namespace qv::shell {|SOME_MACRO(x)|void refreshBoardByHand(int count = 0)@|}"
  "declared_by_hand_extern_block.h|2|extern \"C\" {|  int shellCounter(void)@|}"
  "weak_pieces.h|1|asm(\".w\" \"eak f\")@"
  "weak_pieces_prefixed.h|1|asm(\".w\" /* */ u8\"eak f\")@"
  "weak_pieces_lines.h|2|asm(\".w\"|    \"eak f\")@"
)
# The functions of the layers the cases declare by hand, and one of a lower layer.
file(WRITE "${tree}/shell/Board.h"
  "namespace qv::shell {\nvoid refreshBoardByHand(int count);\n}\nextern \"C\" int shellCounter(void);\n")
file(WRITE "${tree}/platform/Lower.h" "int lowerName(int a);\n")
set(expected "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 name)
  list(GET parts 1 line)
  list(SUBLIST parts 2 -1 body)
  string(JOIN "\n" text ${body})
  string(REPLACE "@" ";" text "${text}")
  string(REPLACE "~" "\\" text "${text}")
  file(WRITE "${tree}/platform/${name}" "// a case\n${text}\n")
  math(EXPR line "${line} + 1")
  list(APPEND expected "src/platform/${name}:${line}:")
endforeach()

# What passes: includes down the order, other folders in angle brackets, comments after a path,
# directives with comments closed on their line, macros continued, weak pointers by name, a
# declaration of a lower layer's function, "##" inside strings.
file(WRITE "${tree}/data/Passes.cpp" [=[
#include "data/Passes.h"
#include "platform/db/Connection.h"  // the connection
#include <platform/db/Secret.h>
# include <QString>
#include <vector> /* a closed comment */
/* a comment */ #include "ui/Translate.h"
#define TWO_LINES(a) \
    (a + 1)
#if defined(X) /* closed */
#endif  // X
std::weak_ptr<int> p; QWeakPointer<QObject> q; int weakest = 0; bool tweak = false;
int array[2] = {1, 2}; int x = array[0];
int lowerName(int a);
const char* picture = "#,##0.00"; const char* quoted = "a\"##\"b";
const char* pieces = "we" "ll";
struct Board {
    void refreshBoardByHand(int count);
};
namespace qv::data {
    int lowerName(int a);
    void local() { int shellCounter(0); }
}
]=])

execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -P ${CHECK}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(said "${out}${err}")
if(rc EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with ${CMAKE_ARGC} refused spellings:\n${said}")
endif()
set(missed "")
foreach(place IN LISTS expected)
  string(FIND "${said}" "${place}" at)
  if(at EQUAL -1)
    list(APPEND missed "${place}")
  endif()
endforeach()
if(said MATCHES "Passes")
  list(APPEND missed "(a line of data/Passes.cpp was refused)")
endif()
list(LENGTH cases count)
if(NOT said MATCHES "${count} break\\(s\\)")
  list(APPEND missed "(${count} breaks expected)")
endif()
if(missed)
  string(JOIN "\n  " missed ${missed})
  message(FATAL_ERROR "the layer check missed:\n  ${missed}\nIt said:\n${said}")
endif()
message(STATUS "${count} spellings refused at their lines; the plain ones pass")
