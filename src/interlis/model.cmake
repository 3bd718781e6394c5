# The INTERLIS model library: structure, attribute types, factory, model lexer and parser.
add_library(kv_interlis STATIC
  ${CMAKE_CURRENT_LIST_DIR}/iliAssoc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/iliTransferDef.cpp
  ${CMAKE_CURRENT_LIST_DIR}/iliDatenModell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/iliAttrDef.cpp
  ${CMAKE_CURRENT_LIST_DIR}/iliWertebereich.cpp
  ${CMAKE_CURRENT_LIST_DIR}/iliLinAttrIt.cpp
  ${CMAKE_CURRENT_LIST_DIR}/iliBasistypen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/iliLinientypen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/iliFactory.cpp
)
target_link_libraries(kv_interlis PUBLIC kv_collector)
target_sources(kv_interlis PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/iliLexer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/iliParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/iliParserTypes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parse.cpp
)
