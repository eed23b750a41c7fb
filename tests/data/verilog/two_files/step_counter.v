// A 2-bit counter that steps when `up` is 1, from an initial value of 0.
module step_counter (
  input  wire       clk,
  input  wire       up,
  output reg  [1:0] n
);
  initial n = 2'd0;

  always @(posedge clk)
    if (up) n <= n + 2'd1;
endmodule
