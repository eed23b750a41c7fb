// A 3-bit counter with an enable and a synchronous reset. The initial value
// gives the automaton its initial state.
module counter (
  input  wire       clk,
  input  wire       reset,
  input  wire       enable,
  output reg  [2:0] q
);
  initial q = 3'd0;

  always @(posedge clk)
    if (reset)
      q <= 3'd0;
    else if (enable)
      q <= q + 3'd1;
endmodule
